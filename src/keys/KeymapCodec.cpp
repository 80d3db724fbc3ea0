// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/KeymapCodec.h"

#include <algorithm>

#include "keys/KeyTables.h"

namespace vexlo::keys {

namespace {

constexpr uint8_t kMouseLeftBit = 1, kMouseRightBit = 2, kMouseMiddleBit = 4;

bool SlotInBuffer(int slot)
{
    return slot >= 0 && static_cast<size_t>(slot + 1) * kDeviceKeyValueSize <= kKeymapBufferBytes;
}

// The value of a KIND_KEY target.
DeviceKeyValue ValueOfTargetKey(int32_t target)
{
    if (target < 0 || target > 0xFFFF)
        return DeviceKeyValue { kValueKey, kKeyUsage, 0 };
    const auto code = static_cast<KeyCode>(target);
    if (const uint8_t bit = ModifierBitOf(code); bit != 0)
        return DeviceKeyValue { kValueKey, kKeyModifier, bit };
    switch (code) {
    case kCodeMouseLeft:
        return DeviceKeyValue { kValueMouse, kMouseButton, kMouseLeftBit };
    case kCodeMouseRight:
        return DeviceKeyValue { kValueMouse, kMouseButton, kMouseRightBit };
    case kCodeMouseMiddle:
        return DeviceKeyValue { kValueMouse, kMouseButton, kMouseMiddleBit };
    case kCodeWheelUp:
        return DeviceKeyValue { kValueMouse, kMouseWheel, kWheelUp };
    case kCodeWheelDown:
        return DeviceKeyValue { kValueMouse, kMouseWheel, kWheelDown };
    default:
        break;
    }
    const DeviceCode device = DeviceCodeOf(code);
    return DeviceKeyValue { kValueKey, kKeyUsage,
        device.cls == kDeviceClassKey ? device.code : uint8_t { 0 } };
}

// The mouse code of (a, b) of a class-1 value; 0 when it names none.
KeyCode MouseCodeOf(uint8_t a, uint8_t b)
{
    if (a == kMouseButton) {
        switch (b) {
        case kMouseLeftBit:
            return kCodeMouseLeft;
        case kMouseRightBit:
            return kCodeMouseRight;
        case kMouseMiddleBit:
            return kCodeMouseMiddle;
        default:
            return 0;
        }
    }
    if (a == kMouseWheel) {
        if (b == kWheelUp)
            return kCodeWheelUp;
        if (b == kWheelDown)
            return kCodeWheelDown;
    }
    return 0;
}

} // namespace

DeviceKeyValue SlotValue(std::span<const uint8_t, kKeymapBufferBytes> block, int slot)
{
    if (!SlotInBuffer(slot))
        return DeviceKeyValue {};
    const size_t at = static_cast<size_t>(slot) * kDeviceKeyValueSize;
    return DeviceKeyValue { block[at], block[at + 1], block[at + 2] };
}

void SetSlotValue(std::span<uint8_t, kKeymapBufferBytes> block, int slot, DeviceKeyValue value)
{
    if (!SlotInBuffer(slot))
        return;
    const size_t at = static_cast<size_t>(slot) * kDeviceKeyValueSize;
    block[at] = value.cls;
    block[at + 1] = value.a;
    block[at + 2] = value.b;
}

KeyCode KeyCodeOfDeviceValue(DeviceKeyValue value)
{
    switch (value.cls) {
    case kValueMouse:
        return MouseCodeOf(value.a, value.b);
    case kValueKey:
        if (value.a == kKeyUsage)
            return KeyCodeOfDeviceCode(kDeviceClassKey, value.b);
        return ModifierOfBits(value.b);
    case kValueMedia:
        return KeyCodeOfDeviceCode(kDeviceClassConsumer, value.a + 256 * value.b);
    case kValueSystem:
        return KeyCodeOfDeviceCode(kDeviceClassSystem, value.a + 256 * value.b);
    case kValueMacroKey:
        return value.a == kMacroKeyTag ? static_cast<KeyCode>(kFirstMacroKeyCode - 1 + value.b)
                                       : KeyCode { 0 };
    default:
        return 0;
    }
}

KeymapBuffer BuiltInDefaultKeymap()
{
    struct Slot {
        int slot;
        KeyCode code; // 0: the value below
        DeviceKeyValue value;
    };
    constexpr DeviceKeyValue kReserved { kValueMacro, 0, 0 };
    // clang-format off
    constexpr Slot kSlots[] = {
        {0, 0, kReserved}, {1, 0, kReserved}, {2, 0, kReserved},
        {3, 0, kReserved}, {4, 0, kReserved}, {5, 0, kReserved},
        {8, 0x001, {}}, {9, 0x029, {}}, {10, 0x00F, {}}, {11, 0x03A, {}}, {12, 0x02A, {}}, {13, 0x01D, {}},
        {16, 0x03B, {}}, {17, 0x002, {}}, {18, 0x010, {}}, {19, 0x01E, {}}, {20, 0x02C, {}}, {21, 0x15B, {}},
        {24, 0x03C, {}}, {25, 0x003, {}}, {26, 0x011, {}}, {27, 0x01F, {}}, {28, 0x02D, {}}, {29, 0x038, {}},
        {32, 0x03D, {}}, {33, 0x004, {}}, {34, 0x012, {}}, {35, 0x020, {}}, {36, 0x02E, {}}, {37, 0x039, {}},
        {38, 0x137, {}},
        {40, 0x03E, {}}, {41, 0x005, {}}, {42, 0x013, {}}, {43, 0x021, {}}, {44, 0x02F, {}}, {45, 0x138, {}},
        {46, 0x046, {}},
        {48, 0x03F, {}}, {49, 0x006, {}}, {50, 0x014, {}}, {51, 0x022, {}}, {52, 0x030, {}},
        {53, 0, {kValueMacro, kMacroStop, 2}}, {54, 0x00D, {}},
        {56, 0x040, {}}, {57, 0x007, {}}, {58, 0x015, {}}, {59, 0x023, {}}, {60, 0x031, {}}, {61, 0x15D, {}},
        {62, 0x045, {}},
    };
    // clang-format on
    KeymapBuffer block {};
    for (const Slot& s : kSlots) {
        DeviceKeyValue value = s.value;
        if (s.code != 0) {
            const uint8_t bit = ModifierBitOf(s.code);
            value = bit != 0 ? DeviceKeyValue { kValueKey, kKeyModifier, bit }
                             : DeviceKeyValue { kValueKey, kKeyUsage, DeviceCodeOf(s.code).code };
        }
        SetSlotValue(block, s.slot, value);
    }
    return block;
}

void EncodeKeymapBlock(const KeyTable& table, std::span<const uint8_t, kKeymapBufferBytes> defaultKeymap,
    const MacroIdToPositionFn& macroPosition, std::span<uint8_t, kKeymapBufferBytes> out)
{
    std::copy_n(defaultKeymap.begin(), kKeymapLongBytes, out.begin());
    for (int s = 0; s < kKeymapSlots; ++s) {
        const KeyCode k = KeyCodeOfDeviceValue(SlotValue(defaultKeymap, s));
        if (k == 0)
            continue;
        const KeyIndex index = KeyIndexOf(k);
        if (index < 0 || static_cast<size_t>(index) >= table.size())
            continue;
        const KeyEntry& entry = table[static_cast<size_t>(index)];
        switch (entry.kind) {
        case KIND_DISABLED:
        case KIND_TEXT:
            SetSlotValue(out, s, DeviceKeyValue {});
            break;
        case KIND_KEY:
            SetSlotValue(out, s, ValueOfTargetKey(entry.value));
            break;
        case KIND_MACRO: {
            const int position = macroPosition ? macroPosition(entry.value) : 0;
            SetSlotValue(out, s, DeviceKeyValue { kValueMacro, kMacroPlay, static_cast<uint8_t>(position) });
            break;
        }
        case KIND_STOP_MACRO:
            SetSlotValue(out, s, DeviceKeyValue { kValueMacro, kMacroStop, 0 });
            break;
        case KIND_MEDIA:
            if (entry.value >= 0 && entry.value < kMediaCount) {
                const uint16_t usage = MediaList[static_cast<size_t>(entry.value)].consumerUsage;
                SetSlotValue(out, s,
                    DeviceKeyValue {
                        kValueMedia, static_cast<uint8_t>(usage & 0xFF), static_cast<uint8_t>(usage >> 8) });
            }
            break;
        case KIND_FUNCTION:
            SetSlotValue(out, s,
                DeviceKeyValue { kValueMacro, kMacroFunction, static_cast<uint8_t>(entry.value & 0xFF) });
            break;
        default: // KIND_DEFAULT, KIND_PROGRAM and unknown kinds keep the factory value
            break;
        }
    }
}

void DecodeKeymapBlock(std::span<const uint8_t, kKeymapBufferBytes> block,
    std::span<const uint8_t, kKeymapBufferBytes> defaultKeymap, KeyTable& table)
{
    ClearKeyTable(table);
    for (int s = 0; s < kKeymapSlots; ++s) {
        const DeviceKeyValue factory = SlotValue(defaultKeymap, s);
        const DeviceKeyValue v = SlotValue(block, s);
        if (v == factory)
            continue;
        const KeyIndex index = KeyIndexOf(KeyCodeOfDeviceValue(factory));
        if (index <= 0 || static_cast<size_t>(index) >= table.size())
            continue;
        KeyEntry& entry = table[static_cast<size_t>(index)];
        entry.kind = KIND_DISABLED;
        entry.value = 0;
        switch (v.cls) {
        case kValueMacro:
            if (v.a == kMacroPlay) {
                entry.kind = KIND_MACRO;
                entry.value = v.b + 1;
            } else if (v.a == kMacroStop) {
                entry.kind = KIND_STOP_MACRO;
            } else if (v.a == kMacroFunction) {
                entry.kind = KIND_FUNCTION;
                entry.value = v.b;
            }
            break;
        case kValueMedia: {
            const int usage = v.a + 256 * v.b;
            for (size_t i = 0; i < MediaList.size(); ++i) {
                if (MediaList[i].consumerUsage == usage) {
                    entry.kind = KIND_MEDIA;
                    entry.value = static_cast<int32_t>(i);
                    break;
                }
            }
            break;
        }
        case kValueMouse:
            entry.kind = KIND_KEY;
            entry.value = MouseCodeOf(v.a, v.b);
            break;
        case kValueKey:
            if (v.a == kKeyUsage) {
                if (const KeyCode code = KeyCodeOfDeviceCode(kDeviceClassKey, v.b); code != 0) {
                    entry.kind = KIND_KEY;
                    entry.value = code;
                }
            } else if (v.a == kKeyModifier) {
                entry.kind = KIND_KEY;
                entry.value = ModifierOfBits(v.b);
            }
            break;
        default:
            break;
        }
    }
}

} // namespace vexlo::keys
