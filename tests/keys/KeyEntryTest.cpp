// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/KeyEntry.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexlo::keys {
namespace {

TEST(KeyEntry, StoredFormIsLittleEndianWithReservedWordsKept)
{
    const KeyEntry entry { KIND_MACRO, 0x0105, 0x0A0B0C0D, -1, 0x01020304 };
    std::array<uint8_t, kKeyEntrySize> bytes {};
    WriteKeyEntry(entry, bytes);
    EXPECT_EQ(bytes,
        (std::array<uint8_t, kKeyEntrySize> {
            4, 0, 0x05, 0x01, 0x0D, 0x0C, 0x0B, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01 }));
    EXPECT_EQ(ReadKeyEntry(bytes), entry);
}

TEST(KeyEntry, TablesAreFiveHundredTwelveConsecutiveEntries)
{
    KeyTable table = ClearedKeyTable();
    table[0] = KeyEntry { KIND_KEY, 0, 0x036, 0, 0 };
    table[511] = KeyEntry { KIND_FUNCTION, 0, 10, 0, 0 };
    std::vector<uint8_t> bytes(kKeyTableBytes, 0xEE);
    WriteKeyTable(table, std::span<uint8_t, kKeyTableBytes>(bytes.data(), kKeyTableBytes));
    EXPECT_EQ(bytes[0], KIND_KEY);
    EXPECT_EQ(bytes[4], 0x36);
    EXPECT_EQ(bytes[16 * 256 + 2], 0x01); // entry 256: macro key 1 of bank A
    EXPECT_EQ(bytes[16 * 256 + 3], 0x03);
    EXPECT_EQ(bytes[16 * 273 + 2], 0x09); // entry 273: macro key 9 of bank B
    EXPECT_EQ(bytes[16 * 273 + 3], 0x13);
    EXPECT_EQ(bytes[16 * 511], KIND_FUNCTION);
    KeyTable back;
    ReadKeyTable(std::span<const uint8_t, kKeyTableBytes>(bytes.data(), kKeyTableBytes), back);
    EXPECT_EQ(back, table);
}

TEST(KeyEntry, ClearedTableHoldsOnlyTheMacroKeyCodes)
{
    const KeyTable table = ClearedKeyTable();
    for (size_t k = 0; k < table.size(); ++k) {
        uint16_t aux = 0;
        if (k >= 256 && k <= 264)
            aux = static_cast<uint16_t>(0x0301 + (k - 256));
        else if (k >= 265 && k <= 273)
            aux = static_cast<uint16_t>(0x1301 + (k - 265));
        EXPECT_EQ(table[k], (KeyEntry { KIND_DEFAULT, aux, 0, 0, 0 })) << k;
    }
}

} // namespace
} // namespace vexlo::keys
