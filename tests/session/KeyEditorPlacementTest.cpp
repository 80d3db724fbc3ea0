// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/KeyEditorPlacement.h"

#include <gtest/gtest.h>

namespace vexlo::session {
namespace {

constexpr ScreenRect kScreen { 0, 0, 1920, 1080 };
constexpr int kW = 600;
constexpr int kH = 440;

TEST(KeyEditorPlacement, BesideTheButtonWhereItFitsInTheOrderGiven)
{
    const struct {
        const char* where;
        ScreenRect button;
        ScreenPoint expected;
    } cases[] = {
        { "right and below", { 100, 100, 40, 30 }, { 140, 130 } },
        { "right and above (no room below)", { 100, 900, 40, 30 }, { 140, 460 } },
        { "left and below (no room right)", { 1500, 100, 40, 30 }, { 900, 130 } },
        { "left and above", { 1500, 900, 40, 30 }, { 900, 460 } },
        { "exactly fitting right and below", { 1280, 600, 40, 40 }, { 1320, 640 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaceKeyEditor(c.button, kW, kH, kScreen, false), c.expected) << c.where;
}

TEST(KeyEditorPlacement, ScreensThatDoNotStartAtTheOrigin)
{
    // A second monitor to the right of the first, and one above it.
    const ScreenRect right { 1920, 0, 1280, 1024 };
    EXPECT_EQ(PlaceKeyEditor({ 2000, 50, 40, 30 }, kW, kH, right, false), (ScreenPoint { 2040, 80 }));
    EXPECT_EQ(PlaceKeyEditor({ 2800, 50, 40, 30 }, kW, kH, right, false), (ScreenPoint { 2200, 80 }));
    const ScreenRect upper { 0, -900, 1600, 900 };
    EXPECT_EQ(PlaceKeyEditor({ 100, -100, 40, 30 }, kW, kH, upper, false), (ScreenPoint { 140, -540 }));
}

TEST(KeyEditorPlacement, NoRoomBesideTheButtonFallsBackOntoTheScreen)
{
    // A small screen: the editor fits nowhere beside a button in the middle. It starts at the
    // button's bottom-right corner and is pulled back onto the screen.
    const ScreenRect small { 0, 0, 1000, 700 };
    EXPECT_EQ(PlaceKeyEditor({ 480, 330, 40, 40 }, kW, kH, small, false), (ScreenPoint { 400, 260 }));
    // A corner that already fits on one axis keeps it.
    EXPECT_EQ(PlaceKeyEditor({ 100, 330, 40, 40 }, kW, kH, small, false), (ScreenPoint { 140, 260 }));
    // Larger than the screen: the top-left corner stays visible.
    EXPECT_EQ(
        PlaceKeyEditor({ 100, 100, 40, 40 }, kW, kH, { 0, 0, 500, 400 }, false), (ScreenPoint { 0, 0 }));
}

TEST(KeyEditorPlacement, MacroOnlyModeIsCentred)
{
    EXPECT_EQ(PlaceKeyEditor({ 100, 100, 40, 30 }, kW, kH, kScreen, true), (ScreenPoint { 660, 320 }));
    EXPECT_EQ(PlaceKeyEditor({}, kW, kH, { 1920, 0, 1280, 1024 }, true), (ScreenPoint { 2260, 292 }));
}

} // namespace
} // namespace vexlo::session
