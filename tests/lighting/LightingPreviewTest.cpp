// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/LightingPreview.h"
#include "keys/KeyTables.h"
#include "lighting/KeyboardView.h"
#include "lighting/PreviewTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

namespace vexlo::lighting {
namespace {

// Control ids of the keys the expectations look at.
enum : int {
    kEsc = 1022,
    kF1 = 1010,
    kF4 = 1013,
    kF6 = 1015,
    kF7 = 1023,
    kF10 = 1026,
    kPrint = 1091,
    kPause = 1093,
    kInsert = 1094,
    kGrave = 1029,
    kDigit6 = 1035,
    kDigit9 = 1038,
    kEquals = 1041,
    kTab = 1056,
    kY = 1049,
    kI = 1051,
    kB = 1075,
    kN = 1076,
    kM = 1077,
    kLShift = 1082,
    kLCtrl = 1083,
    kRAlt = 1086,
    kRWin = 1087,
    kRight = 1102,
    kFn = 1174,
    kG9 = 1143,
    // A control without a key button: ButtonIndexOfControl gives -1 for it, so it must not be
    // passed to OverlayOf.
    kD1 = 1016,
};

// Equal to white scaled to level v, because 255 * v / 255 is v. Expected values for a white state
// can therefore be written as the bare level.
constexpr Colour kGrey(std::uint8_t v)
{
    return MakeColour(v, v, v);
}

KeyOverlay OverlayOf(const KeyOverlays& overlays, int controlId)
{
    const int button = ButtonIndexOfControl(controlId);
    EXPECT_GE(button, 0) << controlId;
    // EXPECT_GE does not end the function, so a negative index has to be caught here before it is
    // used as an array position.
    return button < 0 ? KeyOverlay {} : overlays[std::size_t(button)];
}

// Direction 255 runs an effect forward and 0 backward in the cases below.
LightingState StateFor(
    std::uint8_t mode, bool multicolour, std::uint8_t direction = 255, Colour colour = kWhite)
{
    LightingState state;
    state.mode = mode;
    state.multicolour = multicolour;
    state.direction = direction;
    state.colour = colour;
    state.panelOn = true;
    return state;
}

TEST(PreviewTablesTest, CurvesHoldTheirValues)
{
    // The curve is cyclic: entry 191 is pure red and entry 0 is one step of green away from it, so
    // a phase that wraps shows no jump. Entries 31 and 32 mark the turn where green is full and
    // red begins to fall.
    EXPECT_EQ(Rainbow192[0], MakeColour(255, 1, 0));
    EXPECT_EQ(Rainbow192[31], MakeColour(255, 255, 0));
    EXPECT_EQ(Rainbow192[32], MakeColour(248, 255, 0));
    EXPECT_EQ(Rainbow192[100], MakeColour(0, 194, 255));
    EXPECT_EQ(Rainbow192[191], MakeColour(255, 0, 0));
    // The random colours continue past the 192 rainbow entries by starting over: 200 - 192 = 8.
    EXPECT_EQ(RandomColours[200], Rainbow192[8]);

    EXPECT_EQ(Breath96[0], 22);
    EXPECT_EQ(Breath96[47], 255);
    EXPECT_EQ(Breath96[48], 255);
    EXPECT_EQ(Breath96[95], 22);
    // The curve reads the same from both ends, with two full entries in the middle at 47 and 48.
    // It also ends at the level it starts with, so it can be repeated without a jump.
    EXPECT_TRUE(std::equal(Breath96.begin(), Breath96.end(), Breath96.rbegin()));

    EXPECT_EQ(Breath128[0], 3);
    EXPECT_EQ(Breath128[15], 20);
    EXPECT_EQ(Breath128[16], 22);
    EXPECT_EQ(Breath128[63], 255);
    EXPECT_TRUE(std::equal(Breath128.begin(), Breath128.end(), Breath128.rbegin()));

    // Unlike the breathing curves the pulse is lopsided: it is at full level by entry 16, falls
    // until entry 79, and then stays dark from 80 to 127.
    const std::vector<std::pair<int, int>> pulse = { { 0, 0 }, { 16, 255 }, { 17, 248 }, { 63, 22 },
        { 64, 20 }, { 78, 2 }, { 79, 1 }, { 80, 0 }, { 127, 0 } };
    for (auto [index, value] : pulse)
        EXPECT_EQ(Pulse128[std::size_t(index)], value) << index;
}

TEST(PreviewTablesTest, KeyTablesCoverTheKeyboardView)
{
    const PreviewKeyTables& keys = PreviewKeys();

    std::set<int> grid;
    for (const auto& row : keys.WaveGrid)
        for (int button : row)
            if (button >= 0)
                grid.insert(button);
    // As a set, the LED order must still have 105 members, so no button may be listed twice.
    const std::set<int> order(keys.LedOrder.begin(), keys.LedOrder.end());
    EXPECT_EQ(order.size(), 105u);
    std::set<int> gridWithoutOrder;
    // std::set_difference, like std::includes below, needs sorted ranges, which the sets provide.
    std::set_difference(grid.begin(), grid.end(), order.begin(), order.end(),
        std::inserter(gridWithoutOrder, gridWithoutOrder.end()));
    EXPECT_EQ(gridWithoutOrder, std::set<int> { ButtonIndexOfControl(kRWin) });
    // The right Win key is the one button that has a grid cell but no place in the LED order, and
    // GridOnly must name exactly that button.
    EXPECT_EQ(std::set<int>(keys.GridOnly.begin(), keys.GridOnly.end()), gridWithoutOrder);
    EXPECT_TRUE(std::includes(grid.begin(), grid.end(), order.begin(), order.end()));
    EXPECT_TRUE(order.count(ButtonIndexOfControl(kFn)));
    EXPECT_FALSE(order.count(-1));

    std::vector<int> rings;
    for (const auto& ring : keys.RingTable)
        rings.insert(rings.end(), ring.begin(), ring.end());
    EXPECT_EQ(rings.size(), 88u);
    // Equal sizes mean that no button belongs to two rings. A button in two rings would be painted
    // twice in a step and show just the later colour.
    EXPECT_EQ(std::set<int>(rings.begin(), rings.end()).size(), rings.size());
    EXPECT_FALSE(std::count(rings.begin(), rings.end(), -1));
    EXPECT_TRUE(keys.RingTable[11].empty());
    EXPECT_EQ(keys.RingTable[0], std::vector<int> { ButtonIndexOfControl(kI) });

    for (const auto& row : keys.SweepTable)
        EXPECT_FALSE(std::count(row.begin(), row.end(), -1));
    // The first 13 pairs are filled and the others must be negative in both halves; a half-filled
    // pair fails as well.
    for (int k = 0; k < kPathPairCount; ++k) {
        const bool used = k < 13;
        EXPECT_EQ(keys.PathPairs[std::size_t(k)][0] >= 0, used) << k;
        EXPECT_EQ(keys.PathPairs[std::size_t(k)][1] >= 0, used) << k;
    }

    // Sorted, the positions must be 0, 1, 2 and so on, which proves a permutation: each position
    // of the LED order comes up once.
    std::vector<int> positions(RandomOrder.begin(), RandomOrder.end());
    std::sort(positions.begin(), positions.end());
    for (int i = 0; i < kLedOrderCount; ++i)
        EXPECT_EQ(positions[std::size_t(i)], i);
}

TEST(KeyboardViewTest, EveryKeyButtonHasItsColourSlot)
{
    const auto buttons = KeyButtons();
    ASSERT_EQ(buttons.size(), std::size_t(kKeyButtonCount));
    std::set<int> slots;
    for (int i = 0; i < kMainKeyButtons; ++i) {
        EXPECT_EQ(buttons[std::size_t(i)].controlId, keys::MainKeyList[std::size_t(i)].controlId);
        slots.insert(buttons[std::size_t(i)].slot);
    }
    // Fn is not part of MainKeyList and is added on its own, which brings the number of different
    // slots to 106.
    slots.insert(buttons[kFnButton].slot);
    EXPECT_EQ(slots.size(), 106u); // one slot each, only Esc at slot 0
    EXPECT_FALSE(slots.count(kMacroKeySlot));

    // Slot 0 is the answer for Esc and also for controls without a slot, such as kD1 and 0, so the
    // result 0 alone does not identify a key. Several controls may share slot 125.
    const std::vector<std::pair<int, int>> cases
        = { { kEsc, 0 }, { kPause, 16 }, { 1107, 41 }, { kTab, 42 }, { 1118, 104 }, { kFn, 110 },
              { kRWin, 116 }, { 1119, 124 }, { 1000, 125 }, { kG9, 125 }, { kD1, 0 }, { 0, 0 } };
    for (auto [control, slot] : cases)
        EXPECT_EQ(ColourSlotOfControl(control), slot) << control;
    EXPECT_EQ(ControlAtSlot(110), kFn);
    // In the other direction 0 means that no control sits at the slot.
    EXPECT_EQ(ControlAtSlot(13), 0);
    EXPECT_EQ(ButtonIndexOfControl(kD1), -1);
    EXPECT_EQ(ButtonIndexOfControl(kG9), kFirstMacroKeyButton + 8);
}

TEST(PreviewMachineryTest, FadePhaseAndScale)
{
    struct Fade {
        int level, a, b, expected;
    };
    // The step shrinks as the level falls. With 20 and 16, levels of 128 and more lose 20 and
    // those from 64 to 127 lose 16; then 63 loses 10, 31 loses 5 and 16 loses 1, and 0 stays 0.
    // The cases sit on both sides of each threshold.
    const Fade fades[] = { { 255, 20, 16, 235 }, { 128, 20, 16, 108 }, { 127, 20, 16, 111 },
        { 64, 20, 16, 48 }, { 63, 20, 16, 53 }, { 32, 20, 16, 22 }, { 31, 20, 16, 26 }, { 17, 20, 16, 12 },
        { 16, 20, 16, 15 }, { 1, 20, 16, 0 }, { 0, 20, 16, 0 }, { 255, 30, 20, 225 }, { 100, 30, 20, 80 } };
    for (const Fade& f : fades)
        EXPECT_EQ(FadeStep(std::uint8_t(f.level), std::uint8_t(f.a), std::uint8_t(f.b)), f.expected)
            << f.level;

    // Phases wrap in both directions: 190 + 4 = 194 gives 2, and 2 - 4 gives 190. Reaching the
    // length exactly gives 0, so the result stays a valid table index.
    EXPECT_EQ(AdvancePhase(true, 190, 4, 192), 2);
    EXPECT_EQ(AdvancePhase(true, 188, 4, 192), 0);
    EXPECT_EQ(AdvancePhase(false, 2, 4, 192), 190);
    EXPECT_EQ(AdvancePhase(false, 4, 4, 192), 0);

    // Channels are scaled by level / 255 and cut, not rounded: 200 * 99 / 255 = 77.6 becomes 77.
    // Level 255 must return the colour unchanged.
    EXPECT_EQ(ScaleColour(MakeColour(200, 100, 50), 99), MakeColour(77, 38, 19));
    EXPECT_EQ(ScaleColour(MakeColour(200, 100, 50), 255), MakeColour(200, 100, 50));
    EXPECT_EQ(ScaleColour(kWhite, 0), 0u);
}

TEST(PreviewMachineryTest, WaveFrontsMoveTheirOwnWay)
{
    // A bit at row 2 of column 5, one step later, in columns 4, 5 and 6.
    const std::array<std::array<int, 3>, 4> expected = { {
        { 4, 8, 0 }, // m0: left and down
        { 0, 8, 4 }, // m1: right and down
        { 0, 2, 4 }, // m2: right and up
        { 4, 2, 0 }, // m3: left and up
    } };
    // A mask holds one column with a bit for each row, so 4 is row 2, 8 the row below and 2 the
    // row above. A front spreads into the neighbouring column at its own row and into its own
    // column one row on; the bit it came from goes out.
    for (std::size_t k = 0; k < 4; ++k) {
        WaveMasks masks;
        masks.m[k][5] = 4;
        masks.Propagate();
        EXPECT_EQ(masks.m[k][4], expected[k][0]) << k;
        EXPECT_EQ(masks.m[k][5], expected[k][1]) << k;
        EXPECT_EQ(masks.m[k][6], expected[k][2]) << k;
    }

    WaveMasks edges;
    // Bits that would leave the grid are dropped. 0x80 is the last bit of a mask, so its downward
    // part is lost and just the part moving left survives, in column 21.
    edges.m[0][22] = 0x80;
    edges.m[1][0] = 1;
    edges.Propagate();
    EXPECT_EQ(edges.m[0][22], 0);
    EXPECT_EQ(edges.m[0][21], 0x80);
    EXPECT_EQ(edges.m[1][0], 2);
    EXPECT_EQ(edges.m[1][1], 1);

    WaveMasks rain;
    // The same bit is put into all four masks. Fall moves masks 0 and 1 down and masks 2 and 3 up,
    // and the empty column 4 shows that nothing spreads sideways.
    rain.SetAll(5, 4);
    rain.Fall();
    EXPECT_EQ(rain.m[0][5], 8);
    EXPECT_EQ(rain.m[1][5], 8);
    EXPECT_EQ(rain.m[2][5], 2);
    EXPECT_EQ(rain.m[3][5], 2);
    EXPECT_EQ(rain.ColumnOr(4), 0);
}

struct FrameCase {
    const char* name;
    std::uint8_t mode;
    bool multicolour;
    std::uint8_t direction;
    Colour colour;
    // A start phase is given where the effect has to be seen at a certain point of its curve,
    // without running many steps to get there.
    int startPhase; // -1: as constructed
    int steps;
    int control;
    Colour expected;
};

// Expected colours worked out from the tables by hand; W = white.
const Colour W = kWhite;
// Fading effects show a fresh key already faded once: 255 - 20 = 235, or 255 - 30 = 225 in mode
// 14. A second step gives 215 and 195. Modes 4, 11, 12 and 18 show rainbow colours even with
// multicolour off, and mode 6 with one colour shows it unscaled.
const FrameCase kFrames[] = {
    { "1 rainbow columns", 1, true, 255, W, -1, 1, kEsc, MakeColour(255, 200, 0) },
    { "1 rainbow columns backward", 1, true, 0, W, -1, 1, kEsc, MakeColour(255, 32, 0) },
    { "1 breathing columns", 1, false, 255, MakeColour(200, 100, 50), -1, 1, kEsc, MakeColour(77, 38, 19) },
    { "2 pulse at phase 123, column 0", 2, false, 255, W, 119, 1, kLShift, kGrey(0) },
    { "2 pulse at phase 123, column 0 lower", 2, false, 255, W, 119, 1, kLCtrl, kGrey(0) },
    { "2 pulse at phase 123, column 1", 2, false, 255, W, 119, 1, kGrave, kGrey(33) },
    { "2 pulse", 2, false, 255, W, -1, 1, kEsc, kGrey(234) },
    { "2 pulse backward", 2, false, 0, W, 40, 1, kEsc, kGrey(170) },
    { "2 rainbow", 2, true, 255, W, -1, 1, kEsc, MakeColour(255, 65, 0) },
    { "3 rainbow chase first key", 3, true, 255, W, -1, 1, kPause, MakeColour(255, 10, 0) },
    { "3 rainbow chase", 3, true, 255, W, -1, 1, kEsc, MakeColour(0, 255, 73) },
    { "3 breathing chase", 3, false, 255, W, -1, 1, kEsc, kGrey(77) },
    { "3 breathing chase first key", 3, false, 255, W, -1, 1, kPause, kGrey(33) },
    { "4 rainbow without multicolour", 4, false, 255, W, -1, 1, kLCtrl, MakeColour(255, 5, 0) },
    { "4 rainbow backward", 4, false, 0, W, -1, 1, kEsc, MakeColour(255, 0, 2) },
    { "5 breathing", 5, false, 255, W, -1, 1, kEsc, kGrey(4) },
    { "5 breathing rainbow", 5, true, 255, W, -1, 1, kEsc, MakeColour(4, 1, 0) },
    { "6 ring 0", 6, true, 255, W, -1, 1, kI, MakeColour(22, 0, 255) },
    { "6 ring 5", 6, true, 255, W, -1, 1, kFn, MakeColour(6, 255, 0) },
    { "6 ring 10", 6, true, 255, W, -1, 1, kEsc, MakeColour(200, 0, 255) },
    { "6 one colour", 6, false, 255, MakeColour(1, 2, 3), -1, 1, kEsc, MakeColour(1, 2, 3) },
    { "10 sparkle 1", 10, false, 255, W, -1, 1, kDigit6, kGrey(235) },
    { "10 sparkle 2", 10, false, 255, W, -1, 1, kY, kGrey(235) },
    { "10 sparkle 3", 10, false, 255, W, -1, 1, kLCtrl, kGrey(235) },
    { "10 dark key", 10, false, 255, W, -1, 1, kEsc, kGrey(0) },
    { "11 first key", 11, false, 255, W, -1, 1, kPause, MakeColour(194, 255, 0) },
    { "11 key 15", 11, false, 255, W, -1, 1, kEsc, MakeColour(109, 0, 255) },
    { "11 key 63 wraps to 0", 11, false, 255, W, -1, 1, kN, MakeColour(255, 1, 0) },
    { "12 top row", 12, false, 255, W, -1, 1, kEsc, MakeColour(255, 7, 0) },
    { "12 bottom row", 12, false, 255, W, -1, 1, kLCtrl, MakeColour(255, 0, 206) },
    { "13 ripple reaches M", 13, false, 255, W, -1, 3, kM, kGrey(235) },
    { "13 ripple reaches RAlt", 13, false, 255, W, -1, 3, kRAlt, kGrey(235) },
    { "13 B still dark", 13, false, 255, W, -1, 3, kB, kGrey(0) },
    { "14 sweep row 0 fades", 14, false, 255, W, -1, 2, kEsc, kGrey(195) },
    { "14 sweep row 0 second key", 14, false, 255, W, -1, 2, kRight, kGrey(195) },
    { "14 sweep row 1", 14, false, 255, W, -1, 2, kF1, kGrey(225) },
    { "15 first drops", 15, false, 255, W, -1, 1, kF7, kGrey(235) },
    { "15 first drops, third column", 15, false, 255, W, -1, 1, kPrint, kGrey(235) },
    { "15 drop falls", 15, false, 255, W, -1, 2, kDigit9, kGrey(235) },
    { "15 drop falls, second column", 15, false, 255, W, -1, 2, kEquals, kGrey(235) },
    { "15 drop falls, third column", 15, false, 255, W, -1, 2, kInsert, kGrey(235) },
    { "15 first drop fades", 15, false, 255, W, -1, 2, kF7, kGrey(215) },
    { "15 second drops", 15, false, 255, W, -1, 2, kF1, kGrey(235) },
    { "15 second drops, third column", 15, false, 255, W, -1, 2, kF6, kGrey(235) },
    { "15 rising drop", 15, false, 255, W, -1, 2, kRAlt, kGrey(235) },
    { "16 corner ripple", 16, false, 255, W, -1, 2, kGrave, kGrey(235) },
    { "16 corner ripple top row", 16, false, 255, W, -1, 2, kEsc, kGrey(235) },
    { "18 rings without multicolour", 18, false, 255, W, -1, 1, kI, MakeColour(255, 152, 0) },
    { "18 outer ring", 18, false, 255, W, -1, 1, kEsc, MakeColour(134, 255, 0) },
    { "18 rings backward", 18, false, 0, W, -1, 1, kI, MakeColour(255, 129, 0) },
};

TEST(LightingPreviewTest, FirstStepsOfEveryModeMatchTheTables)
{
    for (const FrameCase& c : kFrames) {
        // A new preview for each case, because phases, masks and the random generator carry over
        // from step to step.
        LightingPreview preview(1);
        if (c.startPhase >= 0)
            preview.SetPhase(c.mode, c.startPhase);
        const LightingState state = StateFor(c.mode, c.multicolour, c.direction, c.colour);
        // The overlays are handed from one step to the next, as a caller that shows the preview
        // would do.
        KeyOverlays overlays {};
        for (int i = 0; i < c.steps; ++i)
            EXPECT_EQ(preview.Step(state, overlays), PreviewResult::Painted) << c.name;
        // A dark key is still painted: its colour is 0 but its overlay is on, which differs from a
        // key that was never touched.
        EXPECT_EQ(OverlayOf(overlays, c.control), (KeyOverlay { c.expected, true })) << c.name;
    }
}

TEST(LightingPreviewTest, PhaseAtOneTwoThreeReadsTheFirstPulseEntry)
{
    LightingPreview preview(1);
    // One step of 4 leads from 119 to 123, and column 0 is then expected at entry 0 of the pulse.
    // The neighbouring entry 127 is dark too, so the frame table checks column 1 as well.
    preview.SetPhase(2, 119);
    KeyOverlays overlays {};
    preview.Step(StateFor(2, false), overlays);
    EXPECT_EQ(preview.Phase(2), 123);
    EXPECT_EQ(Pulse128[0], 0);
    EXPECT_EQ(OverlayOf(overlays, kLShift).colour, ScaleColour(kWhite, Pulse128[0]));
}

TEST(LightingPreviewTest, KeysOutsideTheTablesKeepTheirOverlay)
{
    LightingPreview preview(1);
    KeyOverlays overlays {};
    // A colour that differs from an untouched overlay, so that both clearing and repainting the
    // key would be noticed.
    const KeyOverlay marker { MakeColour(9, 9, 9), true };
    overlays[std::size_t(ButtonIndexOfControl(kG9))] = marker;
    for (std::uint8_t mode : { 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 18 }) {
        // One preview goes through all the modes, so it is restarted to keep an effect from
        // continuing with the state of the one before.
        preview.RestartPreview();
        preview.Step(StateFor(mode, true), overlays);
        EXPECT_EQ(OverlayOf(overlays, kG9), marker) << int(mode);
    }
}

TEST(LightingPreviewTest, EveryKeyOfTheLedGridHasAPreviewCell)
{
    // Both models light the same keys: every control at a slot of the LED grid (the G keys
    // share slot 125 and are drawn apart).
    std::set<int> cells;
    for (const auto& row : PreviewKeys().WaveGrid)
        cells.insert(row.begin(), row.end());
    int lit = 0;
    for (int slot = 0; slot < kColourSlots; ++slot) {
        const int control = ControlAtSlot(slot);
        // Slots without a control have nothing to draw, and the shared macro key slot stands for
        // several keys that have no cell of their own.
        if (control == 0 || slot == kMacroKeySlot)
            continue;
        ++lit;
        EXPECT_TRUE(cells.count(ButtonIndexOfControl(control)))
            << "control " << control << " at slot " << slot;
    }
    // The count keeps the loop from passing on too few keys, for example if ControlAtSlot returned
    // 0 for a slot in use.
    EXPECT_EQ(lit, kMainKeyButtons + 1) << "the main keys and Fn";

    // The right Super key sits between right Alt and Fn: a wave over the columns paints it
    // as it paints the keys of its column.
    LightingPreview preview(1);
    KeyOverlays overlays {};
    preview.Step(StateFor(1, false), overlays);
    EXPECT_TRUE(OverlayOf(overlays, kRWin).on);
    // Both keys stand in one column, and this effect colours by column, so their colours must be
    // the same.
    EXPECT_EQ(OverlayOf(overlays, kRWin).colour, OverlayOf(overlays, 1023).colour) << "F7, above it";
}

TEST(LightingPreviewTest, ClearingAndUserModes)
{
    LightingPreview preview(1);
    KeyOverlays painted {};
    painted.fill(KeyOverlay { MakeColour(1, 2, 3), true });
    // Modes without a preview of their own, numbers beyond the known range included, must remove
    // what an earlier effect has painted. The overlays are therefore filled anew for each mode.
    for (std::uint8_t mode : { 0, 7, 8, 9, 17, 19, 21, 255 }) {
        KeyOverlays overlays = painted;
        EXPECT_EQ(preview.Step(StateFor(mode, true), overlays), PreviewResult::Cleared) << int(mode);
        EXPECT_EQ(overlays, KeyOverlays {}) << int(mode);
    }
    KeyOverlays user = painted;
    // Mode 20 is the exception: the step reports Unchanged and leaves the painted overlays as they
    // are.
    EXPECT_EQ(preview.Step(StateFor(20, true), user), PreviewResult::Unchanged);
    EXPECT_EQ(user, painted);
}

TEST(LightingPreviewTest, StaticModePaintsTheSameEveryStep)
{
    for (bool multicolour : { true, false }) {
        LightingPreview preview(1);
        const LightingState state = StateFor(6, multicolour, 255, MakeColour(10, 20, 30));
        KeyOverlays first {};
        preview.Step(state, first);
        // The second step starts from the painted result of the first, so a mode that faded or
        // advanced a phase would show a difference.
        KeyOverlays second = first;
        preview.Step(state, second);
        EXPECT_EQ(first, second);
        EXPECT_TRUE(OverlayOf(first, kEsc).on);
    }
}

std::vector<KeyOverlays> RunSteps(LightingPreview& preview, const LightingState& state, int steps)
{
    std::vector<KeyOverlays> frames;
    KeyOverlays overlays {};
    for (int i = 0; i < steps; ++i) {
        preview.Step(state, overlays);
        // A copy of the state after each step. The overlays themselves live through the whole run,
        // because fading works on what the step before has left.
        frames.push_back(overlays);
    }
    return frames;
}

TEST(LightingPreviewTest, RainRepeatsAfterTwentyThreeSteps)
{
    LightingPreview preview(1);
    const std::vector<KeyOverlays> frames = RunSteps(preview, StateFor(15, false), 120);
    // Once the reset drop and the first fades are gone the rain is periodic.
    for (int n = 60; n < 60 + 23; ++n) {
        EXPECT_EQ(frames[std::size_t(n)], frames[std::size_t(n + 23)]) << n;
        // Equality 23 steps on would also hold for a shorter period that divides 23 or for a still
        // picture; the inequality for all smaller distances proves that 23 is the shortest. The
        // highest frame read is 82 + 23 = 105, within the 120 recorded.
        for (int k = 1; k < 23; ++k)
            EXPECT_NE(frames[std::size_t(n)], frames[std::size_t(n + k)]) << n << " +" << k;
    }
}

TEST(LightingPreviewTest, RestartBeginsTheRainAfresh)
{
    const LightingState rain = StateFor(15, false);
    LightingPreview fresh(1);
    const KeyOverlays expected = RunSteps(fresh, rain, 1).front();

    LightingPreview used(1);
    // An odd place in the middle of the cycle, so that masks and fading levels left over would
    // show after the restart.
    RunSteps(used, rain, 17);
    used.RestartPreview();
    EXPECT_EQ(RunSteps(used, rain, 1).front(), expected);
}

bool AnyLit(const KeyOverlays& overlays)
{
    // The colour is tested and not the on flag, since a key that has faded to black stays on.
    return std::any_of(overlays.begin(), overlays.end(), [](const KeyOverlay& o) { return o.colour != 0; });
}

TEST(LightingPreviewTest, RipplesKeepMoving)
{
    for (std::uint8_t mode : { 13, 16 }) {
        LightingPreview preview(1);
        const std::vector<KeyOverlays> frames = RunSteps(preview, StateFor(mode, false), 400);
        // Late steps are sampled because light left from the start is long gone by then: with 20
        // and 16 a level of 255 fades to 0 in 32 steps. A lit key at step 350 or later means that
        // new ripples are still being started.
        for (int n = 350; n < 400; n += 10)
            EXPECT_TRUE(AnyLit(frames[std::size_t(n)])) << int(mode) << " step " << n;
    }
}

TEST(LightingPreviewTest, ScriptedShowRipplesToLeftCtrlAndStartsOver)
{
    LightingPreview preview(1);
    const std::vector<KeyOverlays> frames = RunSteps(preview, StateFor(14, false), 1000);
    // The first row of the sweep consists of these two keys, so seeing exactly them fresh marks
    // the beginning of the show.
    const std::set<int> sweepRow0 = { ButtonIndexOfControl(kEsc), ButtonIndexOfControl(kRight) };
    std::vector<int> sweepStarts; // steps where exactly the keys of the first sweep row were lit
    int firstLCtrl = -1;
    for (int n = 0; n < int(frames.size()); ++n) {
        std::set<int> freshlyLit;
        // Grey 225 is the level of a key lit in this very step, 255 - 30. One step later it is at
        // 195 and no longer counts.
        for (int b = 0; b < kKeyButtonCount; ++b)
            if (frames[std::size_t(n)][std::size_t(b)].colour == kGrey(225))
                freshlyLit.insert(b);
        // The sets must be equal, so a later part of the show that lights Esc among other keys is
        // not taken for a new start.
        if (freshlyLit == sweepRow0)
            sweepStarts.push_back(n);
        if (firstLCtrl < 0 && OverlayOf(frames[std::size_t(n)], kLCtrl).colour == kGrey(225))
            firstLCtrl = n;
    }
    // ASSERT, because the two elements are read below. The 1000 steps must be enough for the show
    // to finish and begin again.
    ASSERT_GE(sweepStarts.size(), 2u);
    EXPECT_EQ(sweepStarts[0], 0);
    EXPECT_GT(firstLCtrl, 20 + 31); // after the sweep and the paths
    // The second start must come after left Ctrl was reached, so the show ran through its ripples
    // before it began again.
    EXPECT_GT(sweepStarts[1], firstLCtrl);
}

TEST(LightingPreviewTest, MulticolourLevelsUseTheRandomColoursOfOneSeed)
{
    LightingPreview a(7);
    LightingPreview b(7);
    const LightingState sparkle = StateFor(10, true);
    const std::vector<KeyOverlays> framesA = RunSteps(a, sparkle, 30);
    // Two previews with the same seed must agree in all 30 frames, so the random colours may come
    // from no source other than the seeded generator.
    EXPECT_EQ(framesA, RunSteps(b, sparkle, 30));

    const KeyOverlay lit = OverlayOf(framesA[0], kDigit6);
    // The key has been faded once, so its colour is compared with the table entries scaled to 235
    // and not with the entries themselves.
    const bool fromTable = std::any_of(RandomColours.begin(), RandomColours.end(),
        [&](Colour c) { return ScaleColour(c, 235) == lit.colour; });
    EXPECT_TRUE(fromTable);
    // The generator runs on: the same key lit again later gets its colours from new numbers.
    std::set<Colour> colours;
    for (const KeyOverlays& frame : framesA)
        for (const KeyOverlay& o : frame)
            colours.insert(o.colour);
    EXPECT_GT(colours.size(), 20u);
}

} // namespace
} // namespace vexlo::lighting
