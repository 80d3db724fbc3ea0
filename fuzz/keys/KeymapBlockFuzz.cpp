// SPDX-License-Identifier: GPL-3.0-or-later
// Key-map blocks read from a keyboard and key tables read from profile files are outside
// input: decoding a block over any factory map, and encoding any table, must stay inside
// the tables and buffers and give well-formed results.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "../FuzzCheck.h"
#include "keys/KeymapCodec.h"

using namespace vexlo::keys;

namespace {

KeymapBuffer Take(const uint8_t*& data, size_t& size)
{
    KeymapBuffer block {};
    const size_t n = std::min(size, block.size());
    std::copy_n(data, n, block.begin());
    data += n;
    size -= n;
    return block;
}

using vexlo::fuzz::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const KeymapBuffer block = Take(data, size);
    const KeymapBuffer factory = Take(data, size);

    KeyTable table;
    DecodeKeymapBlock(block, factory, table);
    for (size_t k = 0; k < table.size(); ++k) {
        Check(table[k].kind <= KIND_FUNCTION && table[k].kind != KIND_PROGRAM && table[k].kind != KIND_TEXT);
        if (k >= 256 && k < 256 + kMacroKeyCount)
            Check(table[k].aux == MacroKeyCodes[k - 256]);
    }

    // Whatever the rest of the input says, as a table with any kinds and values.
    std::array<uint8_t, kKeyTableBytes> tableBytes {};
    std::copy_n(data, std::min(size, tableBytes.size()), tableBytes.begin());
    KeyTable anyTable;
    ReadKeyTable(tableBytes, anyTable);
    KeymapBuffer out;
    out.fill(0xA5);
    EncodeKeymapBlock(
        anyTable, factory, [](int id) { return id & 0x7F; }, out);
    Check(std::equal(out.begin() + kKeymapLongBytes, out.end(), KeymapBuffer {}.begin() + kKeymapLongBytes,
        [](uint8_t a, uint8_t) { return a == 0xA5; }));
    for (int s = 0; s < kKeymapSlots; ++s) {
        if (KeyCodeOfDeviceValue(SlotValue(factory, s)) == 0)
            Check(SlotValue(out, s) == SlotValue(factory, s));
    }
    return 0;
}
