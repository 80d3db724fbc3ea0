// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Which key events the key editor takes while it captures keys on Linux. Events carry the
// native key code (X11 / Wayland: evdev + 8), mapped through EvdevKeyTable to a KeyCode.
#include <bitset>
#include <cstdint>

#include "keys/KeyEntry.h"

namespace vexlo::keys {

// What the editor does with one key event.
enum class CaptureVerdict {
    PassOn, // not ours: a multimedia key or a key without a KeyCode; the desktop gets it
    Swallow, // ours, but changes nothing (a release, a repeat, a key still held)
    Capture, // ours, and `code` is the key chosen
};

struct CaptureOutcome {
    CaptureVerdict verdict = CaptureVerdict::PassOn;
    KeyCode code = 0;

    friend bool operator==(const CaptureOutcome&, const CaptureOutcome&) = default;
};

// A key is captured once per press: on its first press, never on auto-repeat or while the
// same key is still held, never on its release. Print Screen is the one key also captured
// on its release when its press was not seen (a desktop that takes the press for its own
// screenshot shortcut hands the program only the release). Not thread-safe; one per window.
class KeyCapture {
public:
    // One key event. press: key down, else key up; autoRepeat: the platform marked it as a
    // repeat of a held key.
    CaptureOutcome OnKeyEvent(uint32_t nativeKeycode, bool press, bool autoRepeat);
    // Forgets which keys are held; called whenever capture starts.
    void Reset() { held_.reset(); }

private:
    std::bitset<256> held_; // by KeyIndex of the keys pressed and not yet released
};

} // namespace vexlo::keys
