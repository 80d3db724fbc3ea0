// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The constant key tables and the translations between the forms a key takes: KeyCode,
// KeyIndex, Windows-style virtual-key codes, keyboard hook messages, the keyboard's device
// codes, main-window control ids and list positions. Every search that can match several
// rows runs from index 0 upwards and takes the first match.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "keys/KeyEntry.h"

namespace vexlo::keys {

inline constexpr uint16_t kNoListPosition = 0xFFFF;

// One row of KeyInfoTable, indexed by KeyIndex 0..255.
struct KeyInfo {
    uint8_t virtualKey = 0; // 0 when none, 0xFF when the key has no virtual-key code
    uint16_t listPosition = kNoListPosition;
    uint8_t altVirtualKey = 0; // second meaning; differs only on the numeric keypad
    uint8_t deviceCode = 0; // how the keyboard names the key's function; 0 when none
    const char* nameKey = ""; // language key of the display name; "" when unnamed
};
inline constexpr int kKeyInfoRows = 256;
extern const std::array<KeyInfo, kKeyInfoRows> KeyInfoTable;

// Inverse of the virtual-key column: KeyIndex per virtual-key code, 0 when none.
extern const std::array<uint8_t, 256> VkTable;

// Multimedia device code 0xC0 + k stands for consumer usage ConsumerUsageTable[k]; the last
// 14 entries are 0.
inline constexpr int kConsumerUsageEntries = 32;
extern const std::array<uint16_t, kConsumerUsageEntries> ConsumerUsageTable;

// The 106 keys offered as assignment targets, in list-position order (position = index).
// controlId is the main-window button of the key, or 0 when it has no button (Break).
struct NewKey {
    KeyCode code;
    const char* nameKey;
    uint8_t virtualKey;
    uint8_t altVirtualKey;
    uint8_t hidUsage;
    int controlId;
};
inline constexpr int kNewKeyCount = 106;
extern const std::array<NewKey, kNewKeyCount> NewKeyList;

// The main window's 105 key buttons in walking order, each with its key.
struct MainKey {
    int controlId;
    KeyCode code;
};
inline constexpr int kMainKeyCount = 105;
extern const std::array<MainKey, kMainKeyCount> MainKeyList;

// The nine macro-key buttons G1..G9; button j edits entry 256 + j.
inline constexpr int kMacroKeyButtons = 9;
extern const std::array<int, kMacroKeyButtons> MacroKeyList;
inline constexpr int kFnControlId = 1174; // the Fn button; not assignable

// The 18 multimedia functions; a KIND_MEDIA entry stores the index.
struct MediaFunction {
    KeyCode code;
    const char* nameKey;
    uint16_t consumerUsage;
};
inline constexpr int kMediaCount = 18;
extern const std::array<MediaFunction, kMediaCount> MediaList;
// The same 18 codes as a set: key capture and macro recording pass these keys on.
extern const std::array<KeyCode, kMediaCount> MediaFilterList;
bool IsMediaFilterKey(KeyCode code);

// The five mouse functions of the single-key page.
struct MouseFunction {
    KeyCode code;
    const char* nameKey;
};
inline constexpr int kMouseCount = 5;
extern const std::array<MouseFunction, kMouseCount> MouseList;

// The eleven keyboard functions; index n is shown with FunctionList[n] ("FUNC_KEY_DESC" n+1).
inline constexpr int kFunctionCount = 11;
extern const std::array<const char*, kFunctionCount> FunctionList;

// Pseudo and special key codes used by the encoders.
inline constexpr KeyCode kCodeLeftCtrl = 0x01D;
inline constexpr KeyCode kCodeLeftShift = 0x02A;
inline constexpr KeyCode kCodeLeftAlt = 0x038;
inline constexpr KeyCode kCodeLeftWin = 0x15B;
inline constexpr KeyCode kCodeRightCtrl = 0x11D;
inline constexpr KeyCode kCodeRightShift = 0x036;
inline constexpr KeyCode kCodeRightAlt = 0x138;
inline constexpr KeyCode kCodeRightWin = 0x15C;
inline constexpr KeyCode kCodeMouseLeft = 0x171;
inline constexpr KeyCode kCodeMouseRight = 0x172;
inline constexpr KeyCode kCodeMouseMiddle = 0x173;
inline constexpr KeyCode kCodeWheelUp = 0x161;
inline constexpr KeyCode kCodeWheelDown = 0x162;
inline constexpr KeyCode kFirstMacroKeyCode = 0x200; // macro key n is 0x1FF + n

// The eight modifiers in bit order: bit i of a modifier byte is ModifierCodes[i].
extern const std::array<KeyCode, 8> ModifierCodes;
// The modifier bit of a code (0x01 Left Ctrl .. 0x80 Right Win); 0 when it is no modifier.
uint8_t ModifierBitOf(KeyCode code);
// The modifier of the lowest set bit of b; 0 when b is 0.
KeyCode ModifierOfBits(uint8_t b);

// Device-code classes returned by DeviceCodeOf.
inline constexpr int kDeviceClassNone = 0;
inline constexpr int kDeviceClassSystem = 1;
inline constexpr int kDeviceClassMouse = 2;
inline constexpr int kDeviceClassKey = 7;
inline constexpr int kDeviceClassConsumer = 12; // argument class of KeyCodeOfDeviceCode only

// KeyIndex of a code: below 256 itself; 256..511 with low byte b: b + 128 (b < 128) or
// b - 128; 512 and above: code - 256.
constexpr KeyIndex KeyIndexOf(KeyCode code)
{
    if (code < 256)
        return code;
    if (code < 512) {
        const int b = code & 0xFF;
        return b < 128 ? b + 128 : b - 128;
    }
    return code - 256;
}

// KeyCode of an index 0..255: below 128 unchanged, otherwise index + 128. Indices outside
// 0..255 give 0.
constexpr KeyCode KeyCodeOf(KeyIndex index)
{
    if (index < 0 || index > 255)
        return 0;
    return static_cast<KeyCode>(index < 128 ? index : index + 128);
}

// KeyCode of the VkTable entry of a virtual-key code; 0 when none (or vk above 255).
KeyCode KeyCodeOfVk(unsigned vk);

// KeyCode of a keyboard hook message: vk is its wParam, flags its lParam (bits 16..24 are
// the scan code with the extended flag as 0x100). Trusts the scan code when it agrees with
// the virtual key and falls back to the virtual key otherwise.
KeyCode KeyCodeOfMessage(unsigned vk, uint32_t flags);

// List position of the code's row; 0xFFFF when the row is empty or the code has no row.
uint16_t ListPositionOf(KeyCode code);

// KeyCode of the first row with that list position; 0 when none.
KeyCode KeyCodeAtPosition(uint16_t position);

// (class, device code) of a code: class 0 none, 1 system, 2 mouse, 7 key.
struct DeviceCode {
    int cls = kDeviceClassNone;
    uint8_t code = 0;
    friend bool operator==(const DeviceCode&, const DeviceCode&) = default;
};
DeviceCode DeviceCodeOf(KeyCode code);

// KeyCode of the first row whose device code matches: class 7 takes value as a device code,
// class 1 only 0x81..0x83, class 12 a consumer usage (found in ConsumerUsageTable). Other
// classes and unmatched values give 0.
KeyCode KeyCodeOfDeviceCode(int cls, int value);

// KeyIndex of a main-window button: 256 + j for macro-key button j, the key's index for a
// main key, -1 for any other id (Fn included).
KeyIndex KeyIndexOfControl(int controlId);

// Language key of the code's display name; empty for codes whose row is unnamed or that
// have no row (indices 256 and above).
std::string_view NameKeyOf(KeyCode code);

} // namespace vexlo::keys
