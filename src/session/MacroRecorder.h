// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <bitset>
#include <cstdint>
#include <string_view>

#include "keys/KeyEntry.h"
#include "session/RecorderClock.h"

namespace vexlo::session {

class MacroEditor;
class SessionContext;

// What the window does with a key event while a recording may run.
enum class RecordVerdict {
    PassOn, // not recording, or a key that is not recorded (no KeyCode, multimedia): deliver it
    Swallow, // a repeat of a held key: dropped, not recorded
    Recorded, // taken into the macro
};

// The macro recorder of the macro page: the Record button's toggle, the record-pauses option
// (RecordDelayOption, kept in the settings store) and the turning of key events into rows of
// the shown macro. Pauses are the time since the last recorded event (at most 40000 ms), or a
// fixed 50 ms with the option off. Start and Stop report Macros. The window's thread only.
class MacroRecorder {
public:
    static constexpr int32_t kFixedPauseMs = 50;
    // Keys that report only their release get a press this long before it.
    static constexpr int32_t kReleaseOnlyPressMs = 2;

    MacroRecorder(SessionContext& context, MacroEditor& editor, const RecorderClock& clock);

    // A new opening of the editor: stops a recording, the button shows "A_RECORD" again, and
    // the option is read from the store (a value other than "0" or "1" is rewritten as "0").
    void Reset();
    // RecordDelayOption: 1 records the measured pauses, 0 the fixed ones.
    int DelayOption() const { return delayOption_; }
    // Check box 1027: flips the option and writes it at once.
    void FlipDelayOption();

    bool Recording() const { return recording_; }
    // Recording needs a shown macro.
    bool CanRecord() const;
    // The Record button: starts (when a macro is shown) or stops.
    void Toggle();
    // Stops a running recording; nothing when none runs.
    void Stop();
    // Language key of the Record button's text.
    std::string_view ButtonTextKey() const;

    // One key event at `timeMs` on the clock's time line. Repeats (autoRepeat, or a press of a
    // key held already) are swallowed; a release-only key released without a seen press
    // gets a press 2 ms earlier. Events beyond 4000 are dropped but still swallowed.
    RecordVerdict OnKeyEvent(keys::KeyCode code, bool press, bool autoRepeat, int64_t timeMs);

private:
    void Add(int64_t timeMs, keys::KeyCode code, uint16_t action);
    void WriteOption(int value);

    SessionContext& context_;
    MacroEditor& editor_;
    const RecorderClock& clock_;
    int delayOption_ = 0;
    bool recording_ = false;
    bool toggled_ = false;
    int64_t lastEventMs_ = 0;
    std::bitset<256> held_; // by KeyIndex
};

} // namespace vexlo::session
