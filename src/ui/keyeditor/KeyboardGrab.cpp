// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/keyeditor/KeyboardGrab.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vexlo::ui {

// Sends the program's key events to OnKey while active, combining an application-wide event filter
// with the keyboard grab of one widget.
KeyboardGrab::KeyboardGrab(QWidget& grabber)
    : QObject(&grabber)
    , grabber_(grabber)
{
}

KeyboardGrab::~KeyboardGrab()
{
    // Switching off calls no virtual method, which matters here because the derived part is
    // already destroyed.
    SetActive(false);
}

void KeyboardGrab::SetActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (active) {
        // Runs before the filter is installed, so the first key event meets a fresh state.
        OnStart();
        QCoreApplication::instance()->installEventFilter(this);
        grabber_.grabKeyboard();
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
        // Another widget may have taken the grab since; it is then left alone.
        if (QWidget::keyboardGrabber() == &grabber_)
            grabber_.releaseKeyboard();
    }
}

void KeyboardGrab::Regrab()
{
    if (active_)
        grabber_.grabKeyboard();
}

bool KeyboardGrab::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    return OnKey(static_cast<const QKeyEvent&>(*event), type == QEvent::KeyPress);
}

} // namespace vexlo::ui
