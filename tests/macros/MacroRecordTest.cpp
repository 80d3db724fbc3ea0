// SPDX-License-Identifier: GPL-3.0-or-later

#include "macros/MacroRecord.h"

#include <gtest/gtest.h>

#include <vector>

namespace vexlo::macros {
namespace {

using RecordBytes = std::vector<uint8_t>;

// WriteMacroRecord takes a span whose length is part of its type, which a vector does not convert
// to by itself. The vector must hold at least kMacroRecordSize bytes.
std::span<uint8_t, kMacroRecordSize> Span(RecordBytes& b)
{
    return std::span<uint8_t, kMacroRecordSize>(b.data(), kMacroRecordSize);
}

std::span<const uint8_t, kMacroRecordSize> ConstSpan(const RecordBytes& b)
{
    return std::span<const uint8_t, kMacroRecordSize>(b.data(), kMacroRecordSize);
}

// Puts the value together from single bytes, low byte first, so the result does not depend on the
// byte order of the machine.
uint16_t U16(const RecordBytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Pins each field to its byte offset. The 0xEE filling shows up wherever the writer leaves a byte
// alone, such as behind the terminator or in the unused events.
TEST(MacroRecord, StoredFieldsSitAtTheirOffsets)
{
    MacroRecord m;
    m.name = u"Zé";
    m.repeatCount = 255;
    m.newMacroFlag = 1;
    m.id = 100;
    m.events = { MacroEvent { 40000, 0x15B, kActionPress }, MacroEvent { -1, 0x162, kActionRelease } };
    RecordBytes bytes(kMacroRecordSize, 0xEE);
    WriteMacroRecord(m, Span(bytes));
    EXPECT_EQ(U16(bytes, 0), u'Z');
    EXPECT_EQ(U16(bytes, 2), u'é');
    EXPECT_EQ(U16(bytes, 4), 0); // terminator
    EXPECT_EQ(bytes[499], 0); // the rest of the name field is zero
    EXPECT_EQ(bytes[500], 255);
    EXPECT_EQ(bytes[501], 0);
    EXPECT_EQ(U16(bytes, 502), 1);
    EXPECT_EQ(U16(bytes, 504), 0);
    EXPECT_EQ(U16(bytes, 506), 100);
    EXPECT_EQ(U16(bytes, 508), 2);
    EXPECT_EQ(U16(bytes, 510), 0);
    // An event takes 8 bytes: a signed 32-bit delay, then the code and the action with 16 bits
    // each. 40000 is 0x9C40, stored as 0x40, 0x9C, 0, 0. Unlike the macro area, a record keeps a
    // delay of -1 as it is.
    EXPECT_EQ((RecordBytes { bytes.begin() + 512, bytes.begin() + 528 }),
        (RecordBytes { 0x40, 0x9C, 0, 0, 0x5B, 0x01, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x62, 0x01, 1, 0 }));
    EXPECT_EQ(bytes.back(), 0);
    EXPECT_EQ(ReadMacroRecord(ConstSpan(bytes)), m);
}

TEST(MacroRecord, ReadingKeepsWithinTheRecordLimits)
{
    // Every pair of bytes reads as the unit 0x4141, so only the field's length can end the name.
    RecordBytes bytes(kMacroRecordSize, 0x41); // no terminator anywhere
    // 0x1388 is 5000, more than the 4000 events a record has room for, so the reader must cap the
    // count.
    bytes[508] = 0x88; // 5000 events
    bytes[509] = 0x13;
    const MacroRecord m = ReadMacroRecord(ConstSpan(bytes));
    EXPECT_EQ(m.name, std::u16string(kMaxMacroNameChars, u'\x4141'));
    EXPECT_EQ(m.events.size(), static_cast<size_t>(MAX_MACRO_EVENTS));
}

TEST(MacroRecord, WritingCutsWhatARecordCannotHold)
{
    MacroRecord m;
    m.name = std::u16string(400, u'x');
    m.events.assign(MAX_MACRO_EVENTS + 10, MacroEvent { 10, 0x01E, kActionPress });
    RecordBytes bytes(kMacroRecordSize);
    WriteMacroRecord(m, Span(bytes));
    // Offset 498 is the last unit of the 500-byte name field and is kept for the terminator.
    EXPECT_EQ(U16(bytes, 2 * kMaxMacroNameChars), 0); // terminated after 249 characters
    EXPECT_EQ(U16(bytes, 508), MAX_MACRO_EVENTS);
    const MacroRecord back = ReadMacroRecord(ConstSpan(bytes));
    EXPECT_EQ(back.name.size(), static_cast<size_t>(kMaxMacroNameChars));
    EXPECT_EQ(back.events.size(), static_cast<size_t>(MAX_MACRO_EVENTS));
}

} // namespace
} // namespace vexlo::macros
