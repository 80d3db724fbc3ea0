// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The keyboard's key-map block (126 three-byte DeviceKeyValue slots per profile) and its
// conversions to and from a profile's KeyTable. Slots are identified through the factory key
// map (DefaultKeymap): the key a slot's factory value names decides that slot.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "keys/KeyEntry.h"

namespace vexlo::keys {

// A buffer that holds the key-map block of either model (378 or 384 bytes used).
inline constexpr size_t kKeymapBufferBytes = 512;
using KeymapBuffer = std::array<uint8_t, kKeymapBufferBytes>;
// Slots the program encodes and decodes, and the bytes they take.
inline constexpr int kKeymapSlots = 126;
inline constexpr size_t kKeymapSlotBytes = kKeymapSlots * kDeviceKeyValueSize; // 378
// The larger model's block has two more slots; the encoder carries them over from the
// factory key map unchanged.
inline constexpr size_t kKeymapLongBytes = 384;

// The value of slot s (0..169) of a block.
DeviceKeyValue SlotValue(std::span<const uint8_t, kKeymapBufferBytes> block, int slot);
void SetSlotValue(std::span<uint8_t, kKeymapBufferBytes> block, int slot, DeviceKeyValue value);

// The KeyCode a slot value names: mouse buttons and wheel, modifiers (lowest set bit), keys by
// device code, multimedia by consumer usage, system keys, macro keys (6, 0xA2, n) as
// 0x1FF + n. 0 when the value names no key.
KeyCode KeyCodeOfDeviceValue(DeviceKeyValue value);

// The factory key map used until one has been read from a keyboard: slots 0-5 (5,0,0), the
// keys of the first seven columns of the keyboard, every other byte 0.
KeymapBuffer BuiltInDefaultKeymap();

// Position (0-based) of the first macro with an id in the current macro list; 0 when no macro
// has that id. The caller decides which list (and which lock) stands behind it.
using MacroIdToPositionFn = std::function<int(int id)>;

// Builds the key-map block of one profile: out starts as the first 384 bytes of
// defaultKeymap, then each of slots 0..125 whose factory value names a key is written from
// that key's entry by its kind. Kinds 0 and 3, kinds outside 0..8, a multimedia index outside
// 0..17 and slots naming no key keep the factory value; kinds 1 and 6 switch the key off.
// Bytes 384..511 of out are not written. macroPosition may be empty (every macro plays
// position 0).
void EncodeKeymapBlock(const KeyTable& table, std::span<const uint8_t, kKeymapBufferBytes> defaultKeymap,
    const MacroIdToPositionFn& macroPosition, std::span<uint8_t, kKeymapBufferBytes> out);

// Rebuilds a profile's KeyTable from a block read from the keyboard: the table is cleared
// (macro-key aux codes set), then every slot 0..125 that differs from the factory value and
// whose factory value names a key sets that key's entry. A macro slot (5, 1, p) gives macro id
// p + 1. Reads only the first 378 bytes of both blocks.
void DecodeKeymapBlock(std::span<const uint8_t, kKeymapBufferBytes> block,
    std::span<const uint8_t, kKeymapBufferBytes> defaultKeymap, KeyTable& table);

} // namespace vexlo::keys
