// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "ui/widgets/FittedText.h"

namespace vexlo::ui {

// A skin picture that acts as a button: Space, Enter and Return (and assistive tools' press)
// report activated(); it takes Tab focus and shows it with the focus mark. A picture that
// switches something on and off tells assistive tools its state (SetToggle).
class PictureButton : public FittedLabel {
    Q_OBJECT
public:
    enum class Toggle { None, Off, On };

    explicit PictureButton(QWidget* parent = nullptr);
    void SetToggle(Toggle toggle);
    Toggle toggle() const { return toggle_; }
    void Activate() { emit activated(); }

signals:
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Toggle toggle_ = Toggle::None;
};

} // namespace vexlo::ui
