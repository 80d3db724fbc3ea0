// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/LightingRecord.h"
#include "lighting/LightingEdits.h"
#include "lighting/ModeTable.h"

#include <gtest/gtest.h>

namespace vexlo::lighting {
namespace {

// Checks the 35-byte lighting record and the state, edit and mode-table code built on it, mainly
// by comparing exact offsets and bytes. Record tests build their input from offset and value
// pairs, with every unnamed byte left zero, then decode it into a LightingState or encode it back.
// Edit tests start from a known state, call handlers and compare the returned writes or the
// changed state. Mode tests check which codes a status array offers and which controls a code
// brings up.
LightingRecord RecordWith(std::initializer_list<std::pair<int, std::uint8_t>> bytes)
{
    LightingRecord record {};
    for (auto [offset, value] : bytes)
        record[std::size_t(offset)] = value;
    return record;
}

TEST(LightingRecordTest, DecodesEveryFieldAndKeepsThePanelSwitch)
{
    // Byte 4 is 0x80 rather than 1 to show that another nonzero value also counts as multicolour.
    // Byte 20 has no field in the expected state, so decoding has to pass over it.
    const LightingRecord record = RecordWith({ { 0, 13 }, { 1, 4 }, { 2, 1 }, { 3, 255 }, { 4, 0x80 },
        { 5, 0x12 }, { 6, 0x34 }, { 7, 0x56 }, { 15, 2 }, { 17, 3 }, { 20, 9 } });
    LightingState state;
    // The switch has no byte in the record, so it is set beforehand and must come through decoding
    // unchanged.
    state.panelOn = true;
    DecodeLightingRecord(record, state);

    LightingState expected;
    expected.mode = 13;
    expected.brightness = 4;
    expected.speed = 1;
    expected.direction = 255;
    expected.multicolour = true;
    // Colour bytes are stored lowest first: 0x12 at offset 5, 0x34 at 6 and 0x56 at 7 give
    // 0x563412.
    expected.colour = 0x563412;
    expected.reportRate = 2;
    expected.colourChoice = 3;
    expected.panelOn = true;
    EXPECT_EQ(state, expected);
}

TEST(LightingRecordTest, OutOfRangeRateAndChoiceAreShownAsTheWindowKeepsThem)
{
    LightingState state;
    // The two fields treat excess differently: a rate of 4 or 255 is held at the top value 3,
    // while a choice of 4 or 7 drops to 0.
    DecodeLightingRecord(RecordWith({ { 15, 4 }, { 17, 7 } }), state);
    EXPECT_EQ(state.reportRate, 3);
    EXPECT_EQ(state.colourChoice, 0); // red
    DecodeLightingRecord(RecordWith({ { 15, 255 }, { 17, 4 } }), state);
    EXPECT_EQ(state.reportRate, 3);
    EXPECT_EQ(state.colourChoice, 0);
}

TEST(LightingRecordTest, EncodeIsTheInverseOfDecodeForTheFieldsTheProgramUses)
{
    // The round trip needs byte 4 to be 1, because 0x80 would decode to the same flag and come
    // back as 1. Bytes without a field must be zero for the same reason.
    const LightingRecord record = RecordWith({ { 0, 3 }, { 1, 5 }, { 2, 2 }, { 3, 255 }, { 4, 1 }, { 5, 1 },
        { 6, 2 }, { 7, 3 }, { 15, 1 }, { 17, 2 } });
    LightingState state;
    DecodeLightingRecord(record, state);
    EXPECT_EQ(EncodeLightingRecord(state), record);
    EXPECT_EQ(ParamAddress(2, RecordOffset::ReportRate), 99);
}

TEST(LightingRecordTest, DefaultRecordIsModeOneWhiteMulticolourAndZeroes)
{
    const auto bytes = DefaultLightingRecord();
    const std::array<std::uint8_t, 8> head = { 1, 5, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF };
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
    EXPECT_TRUE(std::all_of(bytes.begin() + 8, bytes.end(), [](std::uint8_t b) { return b == 0; }));

    LightingState state;
    // Both are set first to show what the default write replaces: the rate falls to 0 with its
    // zero byte, the panel switch stays.
    state.reportRate = 2;
    state.panelOn = true;
    const LightingWrites writes = WriteDefaultLighting(state);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].offset, 0);
    EXPECT_EQ(writes[0].bytes.size(), 35u);
    EXPECT_EQ(state.mode, 1);
    EXPECT_EQ(state.speed, 2);
    EXPECT_TRUE(state.multicolour);
    EXPECT_EQ(state.colour, kWhite);
    EXPECT_EQ(state.reportRate, 0);
    EXPECT_TRUE(state.panelOn);
}

using Handler = LightingWrites (*)(LightingState&);

// The handler is a plain function pointer, so each lambda must capture nothing and carries its
// argument in its body.
struct HandlerCase {
    const char* name;
    Handler run;
    LightingWrites writes;
};

// These values decide the expected writes: brightness 3 and speed 2 are what the unchanged cases
// set again, and the multicolour flag is why mode 2 sends a 1 at offset 4.
LightingState Start()
{
    LightingState state;
    state.mode = 1;
    state.brightness = 3;
    state.speed = 2;
    state.multicolour = true;
    state.colour = 0x00FF00;
    return state;
}

TEST(LightingEditsTest, EachHandlerWritesItsBytes)
{
    // Modes such as 2 and 15 resend the multicolour flag after their code. The speed slider runs
    // backwards, speed being 5 minus position, so position 0 sends 5 and position 3 matches the
    // starting speed of 2. Direction, unlike brightness and speed, is expected to be sent even
    // when already set. A colour pick clears byte 4 first, then sends its three bytes lowest
    // first.
    const HandlerCase cases[] = {
        { "mode 2 writes code and multicolour", [](LightingState& s) { return SelectMode(s, 2); },
            { { 0, { 2 } }, { 4, { 1 } } } },
        { "mode 4 writes the code only", [](LightingState& s) { return SelectMode(s, 4); },
            { { 0, { 4 } } } },
        { "mode 10 writes the code only", [](LightingState& s) { return SelectMode(s, 10); },
            { { 0, { 10 } } } },
        { "mode 15 writes code and multicolour", [](LightingState& s) { return SelectMode(s, 15); },
            { { 0, { 15 } }, { 4, { 1 } } } },
        { "mode 20", [](LightingState& s) { return SelectMode(s, 20); }, { { 0, { 20 } } } },
        { "unknown mode 19", [](LightingState& s) { return SelectMode(s, 19); }, {} },
        { "unknown mode 21", [](LightingState& s) { return SelectMode(s, 21); }, {} },
        { "brightness moved", [](LightingState& s) { return SetBrightness(s, 5); }, { { 1, { 5 } } } },
        { "brightness unchanged", [](LightingState& s) { return SetBrightness(s, 3); }, {} },
        { "speed slider left end", [](LightingState& s) { return SetSpeedPosition(s, 0); },
            { { 2, { 5 } } } },
        { "speed slider right end", [](LightingState& s) { return SetSpeedPosition(s, 5); },
            { { 2, { 0 } } } },
        { "speed slider on its own value", [](LightingState& s) { return SetSpeedPosition(s, 3); }, {} },
        { "direction forward", [](LightingState& s) { return SetDirection(s, 255); }, { { 3, { 255 } } } },
        { "direction already backward", [](LightingState& s) { return SetDirection(s, 0); },
            { { 3, { 0 } } } },
        { "colour writes byte 4 before 5-7", [](LightingState& s) { return ChooseColour(s, 0x332211); },
            { { 4, { 0 } }, { 5, { 0x11, 0x22, 0x33 } } } },
        { "multicolour toggled off", [](LightingState& s) { return ToggleMulticolour(s); },
            { { 4, { 0 } } } },
        { "four-colour blue", [](LightingState& s) { return ChooseColourChoice(s, 3); }, { { 17, { 3 } } } },
        { "four-colour out of range", [](LightingState& s) { return ChooseColourChoice(s, 9); },
            { { 17, { 0 } } } },
        { "report rate 2", [](LightingState& s) { return SetReportRate(s, 2); }, { { 15, { 2 } } } },
    };
    for (const HandlerCase& c : cases) {
        LightingState state = Start();
        EXPECT_EQ(c.run(state), c.writes) << c.name;
    }
}

TEST(LightingEditsTest, HandlersUpdateTheState)
{
    LightingState state = Start();
    // An unknown code returns no writes yet still changes the state: the mode becomes 0 instead of
    // keeping 1.
    SelectMode(state, 19);
    EXPECT_EQ(state.mode, 0);
    SelectMode(state, 12);
    EXPECT_EQ(state.mode, 12);
    ChooseColour(state, 0x332211);
    EXPECT_FALSE(state.multicolour);
    EXPECT_EQ(state.colour, 0x332211u);
    // The colour pick above switched multicolour off, so the flag sent with mode 3 is now 0.
    EXPECT_EQ(SelectMode(state, 3), (LightingWrites { { 0, { 3 } }, { 4, { 0 } } }));
    ToggleMulticolour(state);
    EXPECT_TRUE(state.multicolour);
    SetSpeedPosition(state, 1);
    EXPECT_EQ(state.speed, 4);
    EXPECT_EQ(SpeedPositionOf(state.speed), 1);
}

TEST(LightingEditsTest, DraggingTheSliderWritesOneByteEachStepAndNothingOnRelease)
{
    LightingState state = Start();
    LightingRecord mirror = EncodeLightingRecord(state);
    int writes = 0;
    // From brightness 3, the positions 4, 5 and 0 each give one write. The repeated 0 is the
    // release and gives none, hence three.
    for (int position : { 4, 5, 0, 0 }) {
        const LightingWrites step = SetBrightness(state, position);
        writes += int(step.size());
        ApplyWrites(mirror, step);
    }
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(mirror[RecordOffset::Brightness], 0);
}

TEST(ModeTableTest, ListPositionsMapToTheCodesTheKeyboardOffers)
{
    std::array<std::uint8_t, 32> status {};
    // Zero entries are gaps that Build closes up in order, so codes 3, 7 and 20 land at positions
    // 0, 1 and 2.
    status[0] = 3;
    status[2] = 7;
    status[5] = 20;
    ModeTable table;
    table.Build(status);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.CodeAt(1), 7);
    EXPECT_EQ(table.PositionOf(20), 2);
    EXPECT_EQ(table.PositionOf(1), -1);
    // 0 is also what CodeAt returns for a position out of range, so it must not be found as a mode
    // despite the zeroes in the status array.
    EXPECT_EQ(table.PositionOf(0), -1);
    EXPECT_EQ(table.CodeAt(3), 0);
    EXPECT_EQ(table.CodeAt(-1), 0);
    EXPECT_TRUE(table.Offers(20));

    LightingState state;
    EXPECT_EQ(SelectMode(state, table.CodeAt(1)), (LightingWrites { { 0, { 7 } }, { 4, { 0 } } }));
}

TEST(ModeTableTest, ControlsAndDirectionLayoutPerMode)
{
    struct Case {
        std::uint8_t code;
        std::uint32_t controls;
        DirectionPair pair;
        std::string_view suffix;
    };
    constexpr std::uint32_t base = kModeListGroup | kBrightnessGroup;
    // LeftRight is also returned for modes without the direction group, such as 4 and 20, so the
    // pair matters only when kDirectionGroup is set.
    const Case cases[] = {
        { 1, base | kSpeedGroup | kDirectionGroup | kColourGroupB, DirectionPair::LeftRight, "2" },
        { 4, base | kSpeedGroup, DirectionPair::LeftRight, "" },
        { 6, base | kColourGroupA, DirectionPair::LeftRight, "" },
        { 12, base | kSpeedGroup | kDirectionGroup, DirectionPair::UpDown, "3" },
        { 16, base | kColourGroupA, DirectionPair::LeftRight, "" },
        { 17, base | kFourColourGroup, DirectionPair::LeftRight, "" },
        { 18, base | kDirectionGroup, DirectionPair::SpreadConverge, "" },
        { 20, base | kUserModeGroup, DirectionPair::LeftRight, "" },
        { 19, 0, DirectionPair::LeftRight, "" },
        { 0, 0, DirectionPair::LeftRight, "" },
    };
    for (const Case& c : cases) {
        const ModeInfo info = ModeInfoOf(c.code);
        // The cast makes a failure print the code as a number, since a stream shows a uint8_t as a
        // character.
        EXPECT_EQ(info.controls, c.controls) << int(c.code);
        EXPECT_EQ(info.directionPair, c.pair) << int(c.code);
        EXPECT_EQ(info.layoutSuffix, c.suffix) << int(c.code);
    }
    EXPECT_EQ(DirectionImagesOf(DirectionPair::UpDown).forward.selected, "updown.bmp");
    EXPECT_EQ(DirectionImagesOf(DirectionPair::SpreadConverge).backward.normal, "julong.bmp");
    EXPECT_EQ(SpeedThumbImage(0), "6.bmp");
    // Speed images go by slider position, not speed: speed 0 sits at position 5, and 5 + 6 gives
    // 11.bmp.
    EXPECT_EQ(SpeedThumbImage(SpeedPositionOf(0)), "11.bmp");
    EXPECT_EQ(BrightnessThumbImage(5), "5.bmp");
    EXPECT_EQ(FourColourImages(3).selected, "lanok.bmp");
    EXPECT_EQ(ControlsOfGroup(kColourGroupB).front(), LightingControlId::ColourBLabel);
}

} // namespace
} // namespace vexlo::lighting
