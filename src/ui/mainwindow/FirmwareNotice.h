// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QFrame>

class QLabel;
class QToolButton;

namespace vexlo::ui {

// A notice inside the main window, without a modal box: a warning text and a button that
// hides it. Hidden until shown; the whole text is also its tool tip.
class FirmwareNotice : public QFrame {
    Q_OBJECT
public:
    explicit FirmwareNotice(QWidget* parent);

    void Show(const QString& text);
    QString text() const;

private:
    QLabel* label_;
    QToolButton* close_;
};

} // namespace vexlo::ui
