// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/PresenceSink.h"

#include <atomic>

namespace vexlo::device {

// What the presence monitor, the key-event listener and the start-up code share besides the
// DeviceLink: AutoShowDone and the tray icon that event 0x1810 returns to. Safe from any
// thread; one instance per DeviceLink, owned next to it.
class PresenceState {
public:
    // Set by the start-up code ("/Start") or by the first presence report; while clear, the
    // first attach, or a first scan that finds no keyboard, opens the main window.
    bool AutoShowDone() const { return autoShowDone_.load(); }
    void SetAutoShowDone(bool done) { autoShowDone_.store(done); }

    // 128 until a keyboard is reported present, then 141; 128 again after a removal.
    int RememberedTrayIcon() const { return rememberedTrayIcon_.load(); }
    void SetRememberedTrayIcon(int icon) { rememberedTrayIcon_.store(icon); }

private:
    std::atomic<bool> autoShowDone_ { false };
    std::atomic<int> rememberedTrayIcon_ { kTrayIconDisconnected };
};

} // namespace vexlo::device
