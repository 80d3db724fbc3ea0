// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/keyeditor/InputEventClock.h"

#include <QCoreApplication>
#include <QInputEvent>

namespace vexlo::ui {

// Listens to the whole application through an event filter and remembers the stamp of the latest
// key or mouse button event, without ever holding an event back.
InputEventClock::InputEventClock(QObject* parent)
    : QObject(parent)
{
}

InputEventClock::~InputEventClock()
{
    SetWatching(false);
}

void InputEventClock::SetWatching(bool watching)
{
    // Keeps repeated calls from installing the filter again.
    if (watching == watching_)
        return;
    watching_ = watching;
    if (watching)
        QCoreApplication::instance()->installEventFilter(this);
    else
        QCoreApplication::instance()->removeEventFilter(this);
}

bool InputEventClock::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // An event without a time stamp carries 0; skipping it keeps the last real stamp.
        if (const auto stamp = static_cast<QInputEvent*>(event)->timestamp(); stamp != 0)
            lastStamp_ = int64_t(stamp);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vexlo::ui
