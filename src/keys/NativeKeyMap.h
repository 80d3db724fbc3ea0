// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The physical key of a key event on Linux: X11 and Wayland key codes are the kernel's evdev
// key codes + 8. This maps them to our KeyCode (set-1 scan code, +0x100 for E0 keys, Num Lock
// as 0x145 and Pause as 0x045) for every key the key editor and the macro recorder can take:
// the assignable keys, the multimedia keys, power/sleep/wake and the national keys.
#include <array>
#include <cstdint>

#include "keys/KeyEntry.h"

namespace vexlo::keys {

inline constexpr uint32_t kNativeKeycodeOffset = 8;

struct EvdevKey {
    uint16_t evdev;
    KeyCode code;
};
inline constexpr int kEvdevKeyCount = 138;
// One row per evdev code; a KeyCode may have several (a multimedia key reports differently
// through a PS/2 and a USB keyboard); the first row of a KeyCode is its usual evdev code.
extern const std::array<EvdevKey, kEvdevKeyCount> EvdevKeyTable;

// KeyCode of an evdev key code; 0 when the key has none.
KeyCode KeyCodeOfEvdev(uint32_t evdevCode);
// KeyCode of an X11 / Wayland key code (evdev + 8); 0 below 8 or when unknown.
KeyCode KeyCodeOfNativeKeycode(uint32_t nativeKeycode);
// The usual evdev code of a KeyCode; 0 when none.
uint32_t EvdevCodeOf(KeyCode code);

} // namespace vexlo::keys
