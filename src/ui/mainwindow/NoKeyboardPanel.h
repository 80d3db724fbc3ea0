// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QFrame>

class QLabel;

namespace vexlo::ui {

// What the main window shows over its controls while no keyboard is attached: a title, why
// no keyboard is attached and what to do (selectable, so a command can be copied). It covers
// its parent; presses outside the card reach the parent, which moves the window.
class NoKeyboardPanel : public QFrame {
    Q_OBJECT
public:
    explicit NoKeyboardPanel(QWidget* parent);

    void SetTexts(const QString& title, const QString& body);
    QString title() const;
    QString body() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFrame* card_;
    QLabel* title_;
    QLabel* body_;
};

} // namespace vexlo::ui
