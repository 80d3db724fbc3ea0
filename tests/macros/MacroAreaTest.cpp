// SPDX-License-Identifier: GPL-3.0-or-later

#include "macros/MacroArea.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "keys/KeyTables.h"

namespace vexlo::macros {
namespace {

using Bytes = std::vector<uint8_t>;

// Handed to DecodeMacroArea, which puts it before a macro's one-based position when the area gives
// that macro no name, so the second one becomes "Macro 2". The trailing space matters, because the
// number is appended directly.
const std::u16string kPrefix = u"Macro ";

// The arguments run in the reverse order of the MacroEvent fields, where the delay in milliseconds
// comes first, so that tests can leave the delay out.
MacroEvent Press(keys::KeyCode code, int32_t delay = 0)
{
    return MacroEvent { delay, code, kActionPress };
}

MacroEvent Release(keys::KeyCode code, int32_t delay = 0)
{
    return MacroEvent { delay, code, kActionRelease };
}

// Fields that are not set here keep the defaults of MacroRecord, which matters because whole
// records are compared with ==. The id is only an in-memory value: the area does not store it, and
// a decoded macro gets its one-based position instead.
MacroRecord Macro(std::u16string name, uint16_t id, std::vector<MacroEvent> events, uint8_t repeat = 1)
{
    MacroRecord m;
    m.name = std::move(name);
    m.id = id;
    m.repeatCount = repeat;
    m.events = std::move(events);
    return m;
}

// Gives the encoder a buffer of exactly the size MacroAreaSize predicts, so a size that comes out
// too small shows up as a refused encoding. The check is an EXPECT because the ASSERT macros
// return without a value and cannot be used in a function that returns one.
Bytes Encode(const std::vector<MacroRecord>& list, bool withNames)
{
    const MacroAreaSizes sizes = MacroAreaSize(list);
    Bytes area(withNames ? sizes.withNames : sizes.withoutNames);
    EXPECT_TRUE(EncodeMacroArea(list, area, withNames));
    return area;
}

TEST(MacroArea, EmptyListIsAHeaderOnly)
{
    for (const bool names : { false, true }) {
        // Bytes 2 and 3 hold the size, here 16 for the header alone, bytes 4 and 5 the macro
        // count, and byte 6 is 1 when the area carries names. Numbers are stored low byte first.
        EXPECT_EQ(Encode({}, names),
            (Bytes { 0xAA, 0x55, 16, 0, 0, 0, static_cast<uint8_t>(names), 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    }
    const DecodedMacroArea decoded = DecodeMacroArea(Encode({}, true), kPrefix);
    EXPECT_TRUE(decoded.macros.empty());
    EXPECT_EQ(decoded.dropped, 0);
}

TEST(MacroArea, NamedMacroGoldenBytes)
{
    // The id 7 is chosen to differ from the macro's position, so the decoded copy must show 1 if
    // ids really come from the position.
    const std::vector<MacroRecord> list = { Macro(u"ab", 7, { Press(0x01E, 120), Release(0x01E, 0) }, 3) };
    // 16 header bytes, 2 for the offset entry, 4 for the block header and 2 events of 4 bytes make
    // 30. The name adds two UTF-16 units, 4 bytes, with no terminator, which gives 34.
    EXPECT_EQ(MacroAreaSize(list).withoutNames, 30u);
    EXPECT_EQ(MacroAreaSize(list).withNames, 34u);
    // Each event starts with a 16-bit word: bit 15 is set for a press, the class sits from bit 12
    // up, and the low 12 bits count units of 10 ms. The press is 0x8000 | 2 << 12 | 12 = 0xA00C,
    // stored as 0x0C, 0xA0. The release has bit 15 clear and no delay, so its word is 0x2000.
    const Bytes expected = {
        0xAA,
        0x55,
        34,
        0,
        1,
        0,
        1,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0,
        0, // header
        18,
        0, // offset of the block
        2,
        0,
        3,
        2, // 2 events, repeat 3, name of 2
        0x0C,
        0xA0,
        0x02,
        0x04, // press A after 120 ms
        0x00,
        0x20,
        0x02,
        0x04, // release A
        'a',
        0,
        'b',
        0,
    };
    EXPECT_EQ(Encode(list, true), expected);

    // Decoding starts from the literal bytes and not from the encoder's output, so an error made
    // the same way in both directions cannot cancel out.
    const DecodedMacroArea decoded = DecodeMacroArea(expected, kPrefix);
    ASSERT_EQ(decoded.macros.size(), 1u);
    EXPECT_EQ(decoded.macros[0], Macro(u"ab", 1, { Press(0x01E, 120), Release(0x01E, 0) }, 3));
}

TEST(MacroArea, LargerBufferCarriesItsSizeAndZeroTail)
{
    const std::vector<MacroRecord> list = { Macro(u"x", 1, { Press(0x030) }) };
    // The 0xEE filling makes each byte that the encoder leaves untouched visible in the tail
    // check.
    Bytes area(64, 0xEE);
    ASSERT_TRUE(EncodeMacroArea(list, area, false));
    // The size field states the length of the buffer, 64, and not the 26 bytes this macro needs.
    EXPECT_EQ(area[2], 64);
    EXPECT_EQ(area[3], 0);
    for (size_t i = MacroAreaSize(list).withoutNames; i < area.size(); ++i)
        EXPECT_EQ(area[i], 0) << i;
}

// The encoder divides by ten and drops the remainder, so 15 ms becomes 1 unit and reads back as
// 10, while 9 ms becomes 0. Delays above 40000 ms are held at 4000 units, which fits the 12 bits,
// and negative ones become 0.
TEST(MacroArea, DelaysAreStoredInTenMillisecondUnits)
{
    struct Case {
        int32_t delay;
        uint16_t units;
        int32_t decoded;
    };
    for (const Case c : { Case { 40000, 4000, 40000 }, Case { 15, 1, 10 }, Case { 9, 0, 0 }, Case { 0, 0, 0 },
             Case { 40001, 4000, 40000 }, Case { 99999, 4000, 40000 }, Case { -5, 0, 0 } }) {
        const Bytes area = Encode({ Macro(u"", 1, { Release(0x01E, c.delay) }) }, false);
        // With a single macro the block starts at 18 and its header takes 4 bytes, so the event
        // word is at 22 and 23. The mask removes the press bit and the class, leaving the units.
        EXPECT_EQ((area[22] | area[23] << 8) & 0xFFF, c.units) << c.delay;
        EXPECT_EQ(DecodeMacroArea(area, kPrefix).macros.at(0).events.at(0).delay, c.decoded) << c.delay;
    }
}

// Checks the class and the two value bytes for each kind of key code, then the code they decode
// to. The way back is not always the same code: 0x136 shares its value with Right Shift and
// returns as 0x036, and Break returns as 0x045. A code without a value is stored with class 0 and
// zero bytes, and decodes to code 0 with its delay and action kept, so the macro's timing does not
// change.
TEST(MacroArea, EventsTravelAsTheirKeyboardValues)
{
    struct Case {
        const char* what;
        keys::KeyCode code;
        uint16_t classBits;
        uint8_t a, b;
        keys::KeyCode decoded;
    };
    // Modifiers use a = 0x01 with one bit per key in b, other keys a = 0x02 with the key's usage
    // in b. Mouse buttons are bits as well, and the wheel stores a signed step, so 0xFF means one
    // step down.
    for (const Case& c : {
             Case { "key", 0x01E, 2, 0x02, 0x04, 0x01E },
             Case { "Left Win", 0x15B, 2, 0x01, 0x08, 0x15B },
             Case { "Right Shift", 0x036, 2, 0x01, 0x20, 0x036 },
             Case { "extended Right Shift", 0x136, 2, 0x02, 0xE5, 0x036 },
             Case { "Break", 0x146, 2, 0x02, 0x48, 0x045 },
             Case { "multimedia key as key class", 0x130, 2, 0x02, 0xC0, 0x130 },
             Case { "left button", 0x171, 1, 0x01, 0x01, 0x171 },
             Case { "middle button", 0x173, 1, 0x01, 0x04, 0x173 },
             Case { "wheel up", 0x161, 1, 0x05, 0x01, 0x161 },
             Case { "wheel down", 0x162, 1, 0x05, 0xFF, 0x162 },
             Case { "power", 0x15E, 4, 0x81, 0x00, 0x15E },
             Case { "wake", 0x163, 4, 0x83, 0x00, 0x163 },
             Case { "Sys Req has no value", 0x054, 0, 0, 0, 0 },
             Case { "double click has no value", 0x170, 0, 0, 0, 0 },
             Case { "macro key has no value", 0x200, 0, 0, 0, 0 },
         }) {
        const Bytes area = Encode({ Macro(u"", 1, { Press(c.code, 30) }) }, false);
        const uint16_t w = static_cast<uint16_t>(area[22] | area[23] << 8);
        // The shift binds tighter than the bitwise or. For class 2 the expected word is 0x8000 |
        // 0x2000 | 3 = 0xA003, where 3 stands for the 30 ms delay.
        EXPECT_EQ(w, 0x8000 | c.classBits << 12 | 3) << c.what;
        EXPECT_EQ(area[24], c.a) << c.what;
        EXPECT_EQ(area[25], c.b) << c.what;
        // at() throws when the macro or event is absent, which fails the test instead of reading
        // outside the vector.
        const MacroEvent e = DecodeMacroArea(area, kPrefix).macros.at(0).events.at(0);
        EXPECT_EQ(e, Press(c.decoded, 30)) << c.what;
    }
}

// Without names in the area the records' own names and ids are lost, and both are rebuilt from the
// position: the third macro has id 9 here but comes back as "Macro 3" with id 3. Macros without
// events still take a place and count.
TEST(MacroArea, UnnamedAreasNameMacrosByPosition)
{
    const std::vector<MacroRecord> list
        = { Macro(u"first", 40, {}), Macro(u"second", 2, { Press(0x01E) }), Macro(u"third", 9, {}) };
    const DecodedMacroArea decoded = DecodeMacroArea(Encode(list, false), kPrefix);
    ASSERT_EQ(decoded.macros.size(), 3u);
    EXPECT_EQ(decoded.macros[0].name, u"Macro 1");
    EXPECT_EQ(decoded.macros[1].name, u"Macro 2");
    EXPECT_EQ(decoded.macros[2].name, u"Macro 3");
    EXPECT_EQ(decoded.macros[2].id, 3);
    // A prefix that would overflow the name field is cut so the number still fits.
    const std::u16string longPrefix(300, u'p');
    const std::u16string name = DecodeMacroArea(Encode(list, false), longPrefix).macros[2].name;
    // The limit is 249 units, so 248 of the 300 prefix characters remain in front of the one-digit
    // number.
    EXPECT_EQ(name.size(), static_cast<size_t>(kMaxMacroNameChars));
    EXPECT_EQ(name.back(), u'3');
}

// Random lists may only contain values that survive encoding unchanged, because the decoded
// records are compared for equality. That is why the codes, ids, delays and name characters below
// are restricted.
TEST(MacroArea, GeneratedListsSurviveARoundTrip)
{
    std::vector<keys::KeyCode> codes;
    for (const keys::NewKey& k : keys::NewKeyList) {
        if (k.code != 0x146) // Break travels as Pause
            codes.push_back(k.code);
    }
    for (const keys::MouseFunction& m : keys::MouseList)
        codes.push_back(m.code);
    codes.insert(codes.end(), keys::MediaFilterList.begin(), keys::MediaFilterList.end());
    codes.insert(codes.end(), { 0x15E, 0x15F, 0x163 });

    // The fixed seed makes a failure repeatable with the same standard library. Adding, removing
    // or reordering a draw changes every list after it.
    std::mt19937 rng(4242);
    // Returns a value from 0 to n - 1, so n must be at least 1.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    for (int round = 0; round < 30; ++round) {
        std::vector<MacroRecord> list;
        // The extra one makes a full list of MAX_MACROS possible, and zero gives an empty list.
        const int count = pick(MAX_MACROS + 1);
        for (int i = 0; i < count; ++i) {
            MacroRecord m;
            // Ids have to equal the one-based position, since that is what the decoder assigns.
            m.id = static_cast<uint16_t>(i + 1);
            m.repeatCount = static_cast<uint8_t>(1 + pick(255));
            // pick runs once, in the loop's initializer, so the length is fixed at 0 to 11 before
            // the characters are drawn. The characters range from 0x20 to 0x301F, which leaves out
            // the zero unit and the surrogates.
            for (int c = pick(12); c > 0; --c)
                m.name.push_back(static_cast<char16_t>(0x20 + pick(0x3000)));
            for (int e = pick(60); e > 0; --e) {
                // Delays are multiples of 10 from 0 to 40000, so neither rounding nor the upper
                // limit changes them. Braced initializers are evaluated from left to right, which
                // keeps the order of the draws fixed.
                m.events.push_back(MacroEvent { pick(4001) * 10,
                    codes[static_cast<size_t>(pick(static_cast<int>(codes.size())))],
                    static_cast<uint16_t>(pick(2)) });
            }
            list.push_back(std::move(m));
        }
        const DecodedMacroArea decoded = DecodeMacroArea(Encode(list, true), kPrefix);
        EXPECT_EQ(decoded.dropped, 0);
        ASSERT_EQ(decoded.macros.size(), list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            MacroRecord expected = list[i];
            // A macro stored with an empty name gets the prefix and its number even in an area
            // that carries names, so the expected record must be adjusted first.
            if (expected.name.empty()) {
                const std::string number = std::to_string(i + 1);
                expected.name = kPrefix + std::u16string(number.begin(), number.end());
            }
            ASSERT_EQ(decoded.macros[i], expected) << "round " << round << " macro " << i;
        }
    }
}

TEST(MacroArea, EncodingRefusesWhatCannotBeStored)
{
    const std::vector<MacroRecord> one = { Macro(u"abc", 1, { Press(0x01E) }) };
    // One byte less than needed, 31 of 32. Without the three-character name only 26 bytes are
    // required, so the same buffer is then large enough.
    Bytes small(MacroAreaSize(one).withNames - 1);
    EXPECT_FALSE(EncodeMacroArea(one, small, true));
    EXPECT_TRUE(EncodeMacroArea(one, small, false)); // fits without the name

    // 0x10000 is the first length that a 16-bit field cannot state, its largest value being 65535.
    Bytes huge(0x10000);
    EXPECT_FALSE(EncodeMacroArea(one, huge, true)); // the size field is 16 bits

    // One macro more than MAX_MACROS makes the encoder refuse the whole list. Too many events or
    // too long a name are cut instead, as the next test shows.
    const std::vector<MacroRecord> tooMany(MAX_MACROS + 1, Macro(u"", 1, {}));
    Bytes area(MacroAreaSize(tooMany).withNames);
    EXPECT_FALSE(EncodeMacroArea(tooMany, area, true));
}

// Names and events beyond the limits are cut both when the size is computed and when the area is
// written. With 4000 events the size is 16 + 2 + 4 + 16000 = 16022 bytes, and a name of 249 units
// adds 498.
TEST(MacroArea, LimitsOfARecordAreThoseOfTheArea)
{
    MacroRecord m
        = Macro(std::u16string(300, u'n'), 1, std::vector<MacroEvent>(MAX_MACRO_EVENTS + 5, Press(0x01E)));
    const MacroAreaSizes sizes = MacroAreaSize(std::vector<MacroRecord> { m });
    EXPECT_EQ(sizes.withoutNames, 16u + 2 + 4 + 4u * MAX_MACRO_EVENTS);
    EXPECT_EQ(sizes.withNames, sizes.withoutNames + 2u * kMaxMacroNameChars);
    const DecodedMacroArea decoded = DecodeMacroArea(Encode({ m }, true), kPrefix);
    ASSERT_EQ(decoded.macros.size(), 1u);
    EXPECT_EQ(decoded.macros[0].events.size(), static_cast<size_t>(MAX_MACRO_EVENTS));
    EXPECT_EQ(decoded.macros[0].name, std::u16string(kMaxMacroNameChars, u'n'));
}

// When ids repeat, the first position wins, so id 5 gives 0 and not 2. An unknown id gives 0 as
// well, which a caller cannot tell from a match at the first position. A position outside the list
// gives id 0.
TEST(MacroArea, PositionAndIdLookups)
{
    const std::vector<MacroRecord> list = { Macro(u"", 5, {}), Macro(u"", 3, {}), Macro(u"", 5, {}) };
    EXPECT_EQ(MacroIdToPosition(list, 5), 0);
    EXPECT_EQ(MacroIdToPosition(list, 3), 1);
    EXPECT_EQ(MacroIdToPosition(list, 9), 0);
    EXPECT_EQ(MacroIdToPosition({}, 1), 0);
    EXPECT_EQ(MacroPositionToId(list, 1), 3);
    EXPECT_EQ(MacroPositionToId(list, 2), 5);
    EXPECT_EQ(MacroPositionToId(list, 3), 0);
    EXPECT_EQ(MacroPositionToId(list, -1), 0);
    // MacroPositionsOf returns something that can be called with an id and answers like
    // MacroIdToPosition for the list it was made from.
    EXPECT_EQ(MacroPositionsOf(list)(3), 1);
}

// A valid three-macro area, with names, that the damage cases below break.
class DamagedArea : public ::testing::Test {
protected:
    // The ids equal the one-based positions, so an undamaged area decodes to exactly list_. The
    // offset table ends at 22, the three blocks start at 22, 40 and 54, and the area is 80 bytes
    // long.
    DamagedArea()
        : list_ { Macro(u"one", 1, { Press(0x01E, 10), Release(0x01E) }), Macro(u"two", 2, { Press(0x030) }),
            Macro(u"three", 3, { Press(0x02E), Release(0x02E), Press(0x171) }) }
        , area_(Encode(list_, true))
    {
    }

    // The parameter counts from zero while the decoded ids count from one, so OffsetOf(2) is the
    // block of the macro with id 3.
    size_t OffsetOf(size_t i) const { return area_[16 + 2 * i] | area_[17 + 2 * i] << 8; }
    // Stores the low byte first, as the area does. The damage stays in area_ for the rest of the
    // test, so later steps add to it unless area_ is encoded again.
    void SetU16(size_t at, uint16_t v)
    {
        area_[at] = static_cast<uint8_t>(v);
        area_[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    // Decodes a copy of exactly `size` bytes from the heap, so AddressSanitizer sees any read
    // past its end.
    DecodedMacroArea Decode(size_t size) const
    {
        std::vector<uint8_t> exact(area_.begin(), area_.begin() + static_cast<std::ptrdiff_t>(size));
        // Spare capacity would belong to the same heap block and could hide a short read past the
        // end.
        exact.shrink_to_fit();
        return DecodeMacroArea(exact, kPrefix);
    }
    DecodedMacroArea Decode() const { return Decode(area_.size()); }
    std::vector<uint16_t> Ids(const DecodedMacroArea& d) const
    {
        std::vector<uint16_t> ids;
        for (const MacroRecord& m : d.macros)
            ids.push_back(m.id);
        return ids;
    }

    // Must be declared before area_, because members are initialized in declaration order and
    // area_ is encoded from this list.
    std::vector<MacroRecord> list_;
    Bytes area_;
};

TEST_F(DamagedArea, ValidAreaDecodesWhole)
{
    const DecodedMacroArea d = Decode();
    EXPECT_EQ(d.macros, list_);
    EXPECT_EQ(d.dropped, 0);
}

TEST_F(DamagedArea, OffsetPastTheEndDropsThatMacroOnly)
{
    // Leaves 2 bytes after the offset, fewer than the 4 that a block header takes.
    SetU16(16 + 2, static_cast<uint16_t>(area_.size() - 2));
    const DecodedMacroArea d = Decode();
    EXPECT_EQ(Ids(d), (std::vector<uint16_t> { 1, 3 })); // ids keep the keyboard's positions
    EXPECT_EQ(d.dropped, 1);
    EXPECT_EQ(d.macros[1], list_[2]);

    // The second macro's offset is still broken at this point, so two macros are dropped now.
    SetU16(16, 0xFFFF);
    EXPECT_EQ(Decode().dropped, 2);
}

TEST_F(DamagedArea, EventCountsTooLargeAreDropped)
{
    SetU16(OffsetOf(0), 0xFFFF); // runs past the end
    const DecodedMacroArea d = Decode();
    EXPECT_EQ(Ids(d), (std::vector<uint16_t> { 2, 3 }));
    EXPECT_EQ(d.dropped, 1);

    // More than a record holds, even though the bytes are there.
    MacroRecord big = Macro(u"", 1, std::vector<MacroEvent>(MAX_MACRO_EVENTS, Press(0x01E)));
    // The added 4 bytes are room for one more event, and the stated size is raised with them, so
    // the count of 4001 is the only reason left to drop the macro.
    Bytes area = Encode({ big }, false);
    area.resize(area.size() + 4);
    area[2] = static_cast<uint8_t>(area.size());
    area[3] = static_cast<uint8_t>(area.size() >> 8);
    area[18] = static_cast<uint8_t>(MAX_MACRO_EVENTS + 1);
    area[19] = static_cast<uint8_t>((MAX_MACRO_EVENTS + 1) >> 8);
    EXPECT_EQ(DecodeMacroArea(area, kPrefix).dropped, 1);
}

TEST_F(DamagedArea, TruncatedNamesAndAreasDropTheIncompleteMacros)
{
    // Byte 3 of a block is the name length in UTF-16 units. 200 units need 400 bytes, more than
    // the whole area has.
    area_[OffsetOf(2) + 3] = 200; // name longer than what is left
    DecodedMacroArea d = Decode();
    EXPECT_EQ(Ids(d), (std::vector<uint16_t> { 1, 2 }));
    EXPECT_EQ(d.dropped, 1);

    // Encoding again removes the name length damage before the next case.
    area_ = Encode(list_, true);
    d = Decode(area_.size() - 1); // the read stopped one byte short
    EXPECT_EQ(Ids(d), (std::vector<uint16_t> { 1, 2 }));

    // The header is complete and states three macros, but the offset table would have to reach
    // byte 22. All three count as dropped, whereas below 16 bytes there is no complete header to
    // take a count from.
    d = Decode(17); // not even the offset table
    EXPECT_TRUE(d.macros.empty());
    EXPECT_EQ(d.dropped, 3);

    EXPECT_TRUE(Decode(15).macros.empty());
    EXPECT_TRUE(Decode(0).macros.empty());
}

TEST_F(DamagedArea, StatedSizeBoundsTheBlocks)
{
    // The buffer still contains all of macro 3. It is dropped because the stated size of 56 ends
    // inside its block header, so the smaller of the stated and the actual size is the limit.
    SetU16(2, static_cast<uint16_t>(OffsetOf(2) + 2)); // the area claims to end inside macro 3
    const DecodedMacroArea d = Decode();
    EXPECT_EQ(Ids(d), (std::vector<uint16_t> { 1, 2 }));
    EXPECT_EQ(d.dropped, 1);
}

TEST_F(DamagedArea, CountsBeyondTheLimitsAreDropped)
{
    // With this count the offset table appears to run on into the blocks, so block bytes are taken
    // for offsets and some may happen to decode. The test therefore fixes only the sum: each of
    // the 65535 stated macros is either decoded or dropped.
    SetU16(4, 0xFFFF);
    const DecodedMacroArea d = Decode();
    EXPECT_LE(d.macros.size(), static_cast<size_t>(MAX_MACROS));
    EXPECT_EQ(static_cast<int>(d.macros.size()) + d.dropped, 0xFFFF);

    const std::vector<MacroRecord> many(MAX_MACROS, Macro(u"", 1, { Press(0x01E) }));
    Bytes area = Encode(many, false);
    // The low byte alone is enough, because 101 fits in it and the high byte is already 0.
    area[4] = MAX_MACROS + 1; // one more offset than there are: the 101st is never read
    const DecodedMacroArea capped = DecodeMacroArea(area, kPrefix);
    EXPECT_EQ(capped.macros.size(), static_cast<size_t>(MAX_MACROS));
    EXPECT_EQ(capped.dropped, 1);
}

TEST(MacroAreaNames, NamesLongerThanARecordHoldsAreCut)
{
    // One macro without events whose stored name is 255 units long: whole, but too long.
    Bytes area = { 0xAA, 0x55, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 0, 0, 0, 1, 255 };
    // Adds 255 units of 2 bytes to the 22 bytes above, 532 in total. The size field was left at 0
    // there and is filled in afterwards as 0x14, 0x02.
    for (int c = 0; c < 255; ++c)
        area.insert(area.end(), { static_cast<uint8_t>('a' + c % 26), 0 });
    area[2] = static_cast<uint8_t>(area.size());
    area[3] = static_cast<uint8_t>(area.size() >> 8);
    const DecodedMacroArea d = DecodeMacroArea(area, kPrefix);
    ASSERT_EQ(d.macros.size(), 1u);
    // Cutting a name is not a loss of the macro, so it does not count as dropped.
    EXPECT_EQ(d.dropped, 0);
    EXPECT_EQ(d.macros[0].name.size(), static_cast<size_t>(kMaxMacroNameChars));
    EXPECT_EQ(d.macros[0].name.substr(0, 3), u"abc");
}

TEST_F(DamagedArea, OffsetIntoTheHeaderIsRejectedByItsCount)
{
    // The first two bytes read as a count give 21930 events, far above the 4000 a record holds.
    // The offset itself is not compared with the end of the table here, only the outcome is
    // checked.
    SetU16(16, 0); // the block would start at the marker: 0x55AA events
    const DecodedMacroArea d = Decode();
    EXPECT_EQ(Ids(d), (std::vector<uint16_t> { 2, 3 }));
}

} // namespace
} // namespace vexlo::macros
