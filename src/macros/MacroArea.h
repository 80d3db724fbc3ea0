// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The keyboard's macro area: all macros of the three profiles in one byte image, and the
// position <-> id lookups the key map uses. Pure functions over bytes; the caller holds
// whatever lock guards the list it passes.
//
// Area layout (little-endian): 0 u16 marker 0x55AA, 2 u16 total size, 4 u16 macro count n,
// 6 u16 names included (1/0), 8 reserved (8 bytes), 16 n x u16 block offsets, then the
// blocks. Block: 0 u16 event count e, 2 u8 repeat count, 3 u8 name length L (UTF-16 units),
// 4 e x 4-byte events, then L x 2 bytes of name when names are included.
// Event: u16 = delay in 10 ms (bits 0-11) | class (bits 12-14) | press (bit 15), then the last
// two bytes of the action's DeviceKeyValue.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "keys/KeymapCodec.h"
#include "macros/MacroRecord.h"

namespace vexlo::macros {

inline constexpr uint16_t kMacroAreaMarker = 0x55AA;
inline constexpr size_t kMacroAreaHeaderSize = 16;
inline constexpr size_t kMacroAreaMarkerOffset = 0;
inline constexpr size_t kMacroAreaSizeOffset = 2;
inline constexpr size_t kMacroAreaCountOffset = 4;
inline constexpr size_t kMacroAreaNamesOffset = 6;
inline constexpr size_t kMacroBlockHeaderSize = 4;
inline constexpr size_t kAreaEventSize = 4;
inline constexpr int kAreaDelayUnitMs = 10;
// The total size is a u16.
inline constexpr size_t kMaxMacroAreaSize = 0xFFFF;

// Position 0..n-1 of the first macro with that id; 0 when none has it or the list is empty.
int MacroIdToPosition(std::span<const MacroRecord> list, int id);
// Id of the macro at that position; 0 for a negative or too large position.
int MacroPositionToId(std::span<const MacroRecord> list, int position);
// A position lookup over the list for EncodeMacroArea's companion, EncodeKeymapBlock. The
// list must outlive the returned function.
keys::MacroIdToPositionFn MacroPositionsOf(std::span<const MacroRecord> list);

struct MacroAreaSizes {
    size_t withoutNames = 0; // 16 + 2n + sum(4 + 4 events)
    size_t withNames = 0; // that + sum(2 x name length)
};
// Sizes of the area a list encodes to. Names count at most 249 characters and macros at most
// 4000 events, as EncodeMacroArea writes them.
MacroAreaSizes MacroAreaSize(std::span<const MacroRecord> list);

// Writes the area of the list into out, whose size is the area's total size (written into the
// header); bytes after the last block are zeroed. Delays are clamped to 0..40000 ms and stored
// in 10 ms units (rounded down). Returns false, leaving out unspecified, when out is smaller
// than the list needs or larger than 65535 bytes, or the list has more than 100 macros.
bool EncodeMacroArea(std::span<const MacroRecord> list, std::span<uint8_t> out, bool withNames);

// True when the area starts with the marker 0x55AA.
bool HasMacroAreaMarker(std::span<const uint8_t> area);

struct DecodedMacroArea {
    std::vector<MacroRecord> macros; // the whole macros, in area order
    int dropped = 0; // macros the area announced but that were damaged or beyond 100
};

// Reads the macros of an area read from the keyboard (the caller has checked the marker). The
// macro at position i gets id i + 1, so key-map slots that play position i still name it even
// when an earlier macro was dropped. Every offset, event count and name is checked against the
// smaller of the area's stated size and the bytes given: a macro whose block does not lie
// wholly inside, or that has more than 4000 events, is dropped; names longer than 249
// characters are cut. A macro without a name is called unnamedPrefix + (i + 1). Never reads
// outside the span.
DecodedMacroArea DecodeMacroArea(std::span<const uint8_t> area, std::u16string_view unnamedPrefix);

} // namespace vexlo::macros
