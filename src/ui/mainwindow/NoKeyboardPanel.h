// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "device/HidBackend.h"
#include "ui/common/TextLookup.h"

#include <QFrame>
#include <vector>

class QLabel;

namespace vexlo::settings {
class Texts;
}

namespace vexlo::ui {

// What the main window shows over its controls while no keyboard is attached: a title, why
// no keyboard is attached and what to do (selectable, so a command can be copied). It covers
// its parent; presses outside the card reach the parent, which moves the window.
class NoKeyboardPanel : public QFrame {
    Q_OBJECT
public:
    explicit NoKeyboardPanel(QWidget* parent);

    void SetTexts(const QString& title, const QString& body);
    // Why the last scan attached no keyboard and the node it concerns; told until one attaches.
    void SetNotFound(device::OpenFailure reason, const QString& path);
    // The title and the reason's explanation (session::NoKeyboardText) in the language `text`
    // reads; `found` names an interface of the keyboard's ids that is not the expected one.
    void ApplyTexts(const settings::Texts& texts, const TextLookup& text, const std::string& found);
    // Shows the panel over its parent's controls while no keyboard is attached, the controls
    // in `above` kept over it (to the eye and to assistive tools); hides it once one is.
    void ShowOver(bool keyboardPresent, const std::vector<QWidget*>& above);
    // While the panel shows, Tab and Shift+Tab go round the shown and enabled controls of
    // `above` only: moves the focus on from `focused` and returns true. False when the panel
    // is hidden (the usual order holds) or none of them can take the focus.
    bool FocusNextAbove(bool next, QWidget* focused, const std::vector<QWidget*>& above) const;
    QString title() const;
    QString body() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    device::OpenFailure reason_ = device::OpenFailure::Absent;
    QString path_;
    QFrame* card_;
    QLabel* title_;
    QLabel* body_;
};

} // namespace vexlo::ui
