// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/KeyEntry.h"

#include "keys/Bytes.h"

namespace vexlo::keys {

using namespace bytes;

constexpr std::array<uint16_t, kMacroKeyCount> MacroKeyCodes = {
    0x0301,
    0x0302,
    0x0303,
    0x0304,
    0x0305,
    0x0306,
    0x0307,
    0x0308,
    0x0309,
    0x1301,
    0x1302,
    0x1303,
    0x1304,
    0x1305,
    0x1306,
    0x1307,
    0x1308,
    0x1309,
};

KeyEntry ReadKeyEntry(std::span<const uint8_t, kKeyEntrySize> bytes)
{
    const uint8_t* p = bytes.data();
    return KeyEntry { LoadU16(p), LoadU16(p + 2), LoadI32(p + 4), LoadI32(p + 8), LoadI32(p + 12) };
}

void WriteKeyEntry(const KeyEntry& entry, std::span<uint8_t, kKeyEntrySize> bytes)
{
    uint8_t* p = bytes.data();
    StoreU16(p, entry.kind);
    StoreU16(p + 2, entry.aux);
    StoreI32(p + 4, entry.value);
    StoreI32(p + 8, entry.reserved1);
    StoreI32(p + 12, entry.reserved2);
}

void ReadKeyTable(std::span<const uint8_t, kKeyTableBytes> bytes, KeyTable& table)
{
    for (size_t k = 0; k < kKeyTableEntries; ++k)
        table[k] = ReadKeyEntry(bytes.subspan(k * kKeyEntrySize).first<kKeyEntrySize>());
}

void WriteKeyTable(const KeyTable& table, std::span<uint8_t, kKeyTableBytes> bytes)
{
    for (size_t k = 0; k < kKeyTableEntries; ++k)
        WriteKeyEntry(table[k], bytes.subspan(k * kKeyEntrySize).first<kKeyEntrySize>());
}

void ClearKeyTable(KeyTable& table)
{
    table.fill(KeyEntry {});
    for (int i = 0; i < kMacroKeyCount; ++i)
        table[static_cast<size_t>(kFirstMacroKeyIndex + i)].aux = MacroKeyCodes[static_cast<size_t>(i)];
}

KeyTable ClearedKeyTable()
{
    KeyTable table;
    ClearKeyTable(table);
    return table;
}

} // namespace vexlo::keys
