// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QColor>
#include <QPushButton>
#include <functional>

class QMenu;

namespace vexlo::ui {

// Colour picker button: shows its colour; a click opens a palette of sixteen colours with
// an "Other..." button that opens the full colour dialog. Until a colour is chosen, the
// automatic colour is its colour. It shows the keyboard focus with the focus mark and tells
// assistive tools its colour.
class ColourButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColourButton(QWidget* parent = nullptr, int controlId = 0);
    int controlId() const { return controlId_; }

    // The chosen colour, or the automatic one when none is chosen.
    QColor colour() const { return chosen_.isValid() ? chosen_ : automatic_; }
    void SetColour(const QColor& colour);
    void SetAutomaticColour(const QColor& colour);
    static const QColor* Palette(); // kPaletteSize colours
    static constexpr int kPaletteSize = 16;

    // The full colour dialog; replaceable for tests. Returns an invalid colour on cancel.
    void SetOtherColourDialog(std::function<QColor(const QColor& initial)> dialog)
    {
        otherDialog_ = std::move(dialog);
    }
    QMenu* paletteMenu() const { return menu_; }
    // Chooses as the palette or the dialog does: sets the colour and emits colourChosen.
    void Choose(const QColor& colour);

signals:
    void colourChosen(int controlId, QColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildMenu();
    void ColourShown();

    int controlId_;
    QColor chosen_;
    QColor automatic_ { Qt::white };
    QMenu* menu_ = nullptr;
    std::function<QColor(const QColor&)> otherDialog_;
};

} // namespace vexlo::ui
