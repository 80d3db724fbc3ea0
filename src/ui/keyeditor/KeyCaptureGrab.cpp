// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/keyeditor/KeyCaptureGrab.h"

#include <QKeyEvent>

namespace vexlo::ui {

// Lets keys::KeyCapture judge each key event that KeyboardGrab hands over, and turns the verdict
// into a signal and the filter's answer.
KeyCaptureGrab::KeyCaptureGrab(QWidget& grabber)
    : KeyboardGrab(grabber)
{
}

void KeyCaptureGrab::OnStart()
{
    capture_.Reset();
}

bool KeyCaptureGrab::OnKey(const QKeyEvent& key, bool press)
{
    const keys::CaptureOutcome outcome = capture_.OnKeyEvent(key.nativeScanCode(), press, key.isAutoRepeat());
    switch (outcome.verdict) {
    case keys::CaptureVerdict::PassOn:
        // False lets the event travel on to its receiver; true ends it here.
        return false;
    case keys::CaptureVerdict::Capture:
        emit captured(outcome.code);
        return true;
    case keys::CaptureVerdict::Swallow:
        return true;
    }
    return true;
}

} // namespace vexlo::ui
