// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One macro (MacroRecord) with its events (MacroEvent), the macro limits, and the 32512-byte
// stored form of a record used by profile files. The stored form is read and written byte by
// byte; in memory a record keeps only its meaningful events.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "keys/KeyEntry.h"

namespace vexlo::macros {

inline constexpr int MAX_MACROS = 100; // ids 1..100
inline constexpr int MAX_MACRO_EVENTS = 4000; // events per macro, what a record holds
inline constexpr int32_t MAX_EVENT_DELAY = 40000; // ms after one event
inline constexpr int kMaxMacroNameChars = 249; // plus terminator in the 500-byte field
inline constexpr int kMinRepeatCount = 1;
inline constexpr int kMaxRepeatCount = 255;

inline constexpr uint16_t kActionPress = 0;
inline constexpr uint16_t kActionRelease = 1;

// One action of a macro. Stored as 8 bytes: 0 i32 delay (ms, 0..40000),
// 4 u16 KeyCode, 6 u16 action (0 press, 1 release).
struct MacroEvent {
    int32_t delay = 0;
    keys::KeyCode keyCode = 0;
    uint16_t action = kActionPress;

    friend bool operator==(const MacroEvent&, const MacroEvent&) = default;
};

// One macro. Stored as 32512 bytes:
//   0 name (250 UTF-16 units, terminated), 500 u8 repeat count, 501 u8 0,
//   502 u16 new-macro flag, 504 u16 0, 506 u16 id, 508 u16 event count, 510 u16 0,
//   512 4000 x 8-byte events.
struct MacroRecord {
    std::u16string name; // at most 249 characters
    uint8_t repeatCount = 1; // 1..255
    uint16_t newMacroFlag = 0; // 1 only while created in the open editor and not applied
    uint16_t id = 0; // 1..100, unique within a list
    std::vector<MacroEvent> events; // at most 4000

    friend bool operator==(const MacroRecord&, const MacroRecord&) = default;
};

inline constexpr size_t kMacroEventSize = 8;
inline constexpr size_t kMacroRecordSize = 32512;
inline constexpr size_t kMacroNameBytes = 500;
inline constexpr size_t kMacroRepeatOffset = 500;
inline constexpr size_t kMacroNewFlagOffset = 502;
inline constexpr size_t kMacroIdOffset = 506;
inline constexpr size_t kMacroEventCountOffset = 508;
inline constexpr size_t kMacroEventsOffset = 512;

// Reads a stored record. The name stops at its terminator or after 249 characters; an event
// count above 4000 is cut to 4000 (all a record can hold). Never reads outside the span.
MacroRecord ReadMacroRecord(std::span<const uint8_t, kMacroRecordSize> bytes);

// Writes the stored form: every byte of the span is written, unused ones zero. A name longer
// than 249 characters and events beyond 4000 are cut.
void WriteMacroRecord(const MacroRecord& record, std::span<uint8_t, kMacroRecordSize> bytes);

} // namespace vexlo::macros
