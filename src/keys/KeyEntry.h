// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A key's assignment (KeyEntry), a profile's 512 assignments (KeyTable) and the keyboard's
// 3-byte key function (DeviceKeyValue). Entries are plain records; their stored form is
// written and read byte by byte, little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexlo::keys {

// The number of a key: set-1 scan code, +0x100 for E0 keys, pseudo codes for mouse and
// special functions, 0x1FF + n for macro key n; 0 is no key.
using KeyCode = uint16_t;
// Place of a key in the key tables and in a profile's KeyTable, 0..511.
using KeyIndex = int;

// What a KeyEntry does. Stored as a u16; values outside 0..8 may arrive from files and are
// treated as "keep the factory function" by the encoder.
enum AssignKind : uint16_t {
    KIND_DEFAULT = 0, // value 0: the key keeps its factory function
    KIND_DISABLED = 1, // value 0: the key does nothing
    KIND_KEY = 2, // value: KeyCode of the target key, modifier, mouse button or wheel step
    KIND_PROGRAM = 3, // value: text-pool offset of the program path (file only)
    KIND_MACRO = 4, // value: macro id 1..100; aux: repeat count 1..255
    KIND_STOP_MACRO = 5, // value 0
    KIND_TEXT = 6, // value: as KIND_PROGRAM, the text to type
    KIND_MEDIA = 7, // value: MediaList index 0..17
    KIND_FUNCTION = 8, // value: FunctionList index 0..10
};
inline constexpr uint16_t kAssignKindCount = 9;

inline constexpr size_t kKeyEntrySize = 16;
inline constexpr size_t kKeyTableEntries = 512;
inline constexpr size_t kKeyTableBytes = kKeyEntrySize * kKeyTableEntries; // 8192

// Entries 256..264 are macro keys 1..9 of bank A, 265..273 macro keys 1..9 of bank B.
inline constexpr KeyIndex kFirstMacroKeyIndex = 256;
inline constexpr int kMacroKeyCount = 18;

// One assignment, 16 bytes when stored:
//   0 u16 kind, 2 u16 aux, 4 i32 value, 8 i32 reserved1, 12 i32 reserved2.
// An all-zero entry is the default assignment. The reserved words are carried unchanged.
struct KeyEntry {
    uint16_t kind = KIND_DEFAULT;
    uint16_t aux = 0;
    int32_t value = 0;
    int32_t reserved1 = 0;
    int32_t reserved2 = 0;

    friend bool operator==(const KeyEntry&, const KeyEntry&) = default;
};

// A profile's assignments, indexed by KeyIndex: 0..255 keys, 256..273 macro keys, rest unused.
using KeyTable = std::array<KeyEntry, kKeyTableEntries>;

// Reads / writes one entry at the start of a 16-byte span (little-endian).
KeyEntry ReadKeyEntry(std::span<const uint8_t, kKeyEntrySize> bytes);
void WriteKeyEntry(const KeyEntry& entry, std::span<uint8_t, kKeyEntrySize> bytes);

// Reads / writes a whole table as 512 consecutive 16-byte entries.
void ReadKeyTable(std::span<const uint8_t, kKeyTableBytes> bytes, KeyTable& table);
void WriteKeyTable(const KeyTable& table, std::span<uint8_t, kKeyTableBytes> bytes);

// The aux value of the 18 macro-key entries of a freshly built table, entry 256 + i:
// 0x0301..0x0309 for bank A (256..264), 0x1301..0x1309 for bank B (265..273).
extern const std::array<uint16_t, kMacroKeyCount> MacroKeyCodes;

// A freshly built table: every entry zero except the aux fields of the 18 macro-key entries,
// which hold their MacroKeyCodes (0x0301.. for bank A, 0x1301.. for bank B).
void ClearKeyTable(KeyTable& table);
KeyTable ClearedKeyTable();

// The keyboard's function of one key-map slot: [class, a, b].
struct DeviceKeyValue {
    uint8_t cls = 0;
    uint8_t a = 0;
    uint8_t b = 0;

    friend bool operator==(const DeviceKeyValue&, const DeviceKeyValue&) = default;
};
inline constexpr size_t kDeviceKeyValueSize = 3;

// Classes of a DeviceKeyValue.
inline constexpr uint8_t kValueNone = 0;
inline constexpr uint8_t kValueMouse = 1; // a = 1 button (b = 1/2/4), a = 5 wheel (b = 0x01/0xFF)
inline constexpr uint8_t kValueKey = 2; // a = 1 modifier bit b, a = 2 device code b
inline constexpr uint8_t kValueMedia = 3; // consumer usage a + 256 b
inline constexpr uint8_t kValueSystem = 4; // system control a + 256 b
inline constexpr uint8_t kValueMacro = 5; // a = 1 play position b, 2 stop, 5 function b
inline constexpr uint8_t kValueMacroKey = 6; // a = 0xA2: macro key b (1..18)

inline constexpr uint8_t kMouseButton = 1;
inline constexpr uint8_t kMouseWheel = 5;
inline constexpr uint8_t kWheelUp = 0x01;
inline constexpr uint8_t kWheelDown = 0xFF;
inline constexpr uint8_t kKeyModifier = 1;
inline constexpr uint8_t kKeyUsage = 2;
inline constexpr uint8_t kMacroPlay = 1;
inline constexpr uint8_t kMacroStop = 2;
inline constexpr uint8_t kMacroFunction = 5;
inline constexpr uint8_t kMacroKeyTag = 0xA2;

} // namespace vexlo::keys
