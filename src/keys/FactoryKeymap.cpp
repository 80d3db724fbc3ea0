// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/FactoryKeymap.h"

#include <algorithm>
#include <vector>

#include "keys/KeyTables.h"

namespace vexlo::keys {

namespace {

// The factory value of a key of the keyboard view.
DeviceKeyValue FactoryValueOf(KeyCode code)
{
    if (code >= kFirstMacroKeyCode)
        return DeviceKeyValue { kValueMacroKey, kMacroKeyTag,
            static_cast<uint8_t>(code - (kFirstMacroKeyCode - 1)) };
    if (const uint8_t bit = ModifierBitOf(code); bit != 0)
        return DeviceKeyValue { kValueKey, kKeyModifier, bit };
    return DeviceKeyValue { kValueKey, kKeyUsage, DeviceCodeOf(code).code };
}

} // namespace

KeymapBuffer FactoryKeymap(uint32_t keymapLength)
{
    KeymapBuffer block = BuiltInDefaultKeymap();

    // Keys the built-in map already places, and the slots still free (all-zero), lowest first;
    // the reserved slots 0.. come last so that as many of them as possible stay reserved.
    std::vector<KeyCode> placed;
    std::vector<int> freeSlots;
    std::vector<int> reservedSlots;
    for (int s = 0; s < kKeymapSlots; ++s) {
        const DeviceKeyValue v = SlotValue(block, s);
        if (const KeyCode k = KeyCodeOfDeviceValue(v); k != 0)
            placed.push_back(k);
        else if (v == DeviceKeyValue {})
            freeSlots.push_back(s);
        else if (v == DeviceKeyValue { kValueMacro, 0, 0 })
            reservedSlots.push_back(s);
    }
    freeSlots.insert(freeSlots.end(), reservedSlots.begin(), reservedSlots.end());

    std::vector<KeyCode> keys;
    for (const MainKey& k : MainKeyList)
        keys.push_back(k.code);
    for (int n = 1; n <= kMacroKeyCount; ++n)
        keys.push_back(static_cast<KeyCode>(kFirstMacroKeyCode - 1 + n));

    size_t next = 0;
    for (const KeyCode k : keys) {
        if (std::find(placed.begin(), placed.end(), k) != placed.end())
            continue;
        if (next == freeSlots.size())
            break; // cannot happen with 126 slots; keeps the map well-formed regardless
        SetSlotValue(block, freeSlots[next++], FactoryValueOf(k));
    }
    // Slots left free hold no key.
    for (; next < freeSlots.size(); ++next)
        SetSlotValue(block, freeSlots[next], DeviceKeyValue { kValueMacro, 0, 0 });

    const size_t length = std::min<size_t>(keymapLength, kKeymapLongBytes);
    for (int s = kKeymapSlots; static_cast<size_t>(s + 1) * kDeviceKeyValueSize <= length; ++s)
        SetSlotValue(block, s, DeviceKeyValue { kValueMacro, 0, 0 });
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(length), block.end(), uint8_t { 0 });
    return block;
}

} // namespace vexlo::keys
