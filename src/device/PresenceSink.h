// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/HidBackend.h"

#include <string>

namespace vexlo::device {

// One-shot timers the keyboard's own events set on the main window (elapse 0).
inline constexpr int kTimerLightingChanged = 1051; // event 0x0401: re-read status and parameters
inline constexpr int kTimerProfileChanged = 1053; // event 0x0402: re-read the active profile first

// Tray icon resource numbers.
inline constexpr int kTrayIconDisconnected = 128;
inline constexpr int kTrayIconConnected = 141;
inline constexpr int kTrayIconAlt = 142;

// What the device threads tell the main window and the tray. The Qt main window implements
// it; every call comes from a device thread, never from the main window's own thread.
class PresenceSink {
public:
    virtual ~PresenceSink() = default;

    // WM_PROFILE_SYNC ("PROF"), sent: returns once the main window has handled it.
    virtual void ProfileSync() = 0;
    // WM_KEYBOARD_REMOVED, sent: returns once handled.
    virtual void KeyboardRemoved() = 0;
    // Hides the main window (after a removal).
    virtual void HideMain() = 0;
    // WM_SHOW_MAIN ("OPEN"), posted: returns at once.
    virtual void ShowMain() = 0;
    // Starts one-shot timer kTimerLightingChanged or kTimerProfileChanged on the main window.
    virtual void StartTimer(int timerId) = 0;
    // Shows tray icon 128, 141 or 142; nothing happens when that icon is already shown.
    virtual void SetTrayIcon(int icon) = 0;
    // Modal OK box with the text "MAIN_DEFAULT_MATRIX_PROMPT"; returns when it is closed.
    virtual void AskDefaultMatrix() = 0;
    // A scan attached nothing: why (Absent, NoAccess, NotSupported, Failed) and the interface
    // it was met on (empty for Absent). Told after the first such scan and again whenever the
    // reason or the interface changes, until an attach. Posted: returns at once.
    virtual void KeyboardNotFound(OpenFailure /*reason*/, const std::string& /*path*/) { }
};

} // namespace vexlo::device
