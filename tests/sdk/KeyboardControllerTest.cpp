// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <set>

#include "lighting/KeyboardView.h"
#include "sdk/KeyboardController.h"
#include "sdk/SdkProtocol.h"
#include "settings/CIniFile.h"
#include "settings/Texts.h"

namespace vexlo::sdk {
namespace {

using lighting::ParamWrite;

// The record of a profile running the wave to the right, in white, multicolour.
lighting::LightingState WaveState()
{
    lighting::LightingState state;
    state.mode = 1;
    state.brightness = 5;
    state.speed = 2;
    state.direction = lighting::kDirectionBackward;
    state.multicolour = true;
    state.colour = lighting::kWhite;
    return state;
}

TEST(KeyboardControllerTest, ModesCarryTheFlagsOfTheControlsTheWindowShows)
{
    struct Case {
        std::uint8_t code;
        std::uint32_t flags; // besides brightness
        std::uint32_t colourMode;
        std::uint32_t colours;
    };
    using namespace ModeFlag;
    const Case cases[] = {
        { 1, Speed | DirectionLeftRight | ModeSpecificColour | RandomColour | AutomaticSave, kColourRandom,
            1 },
        { 4, Speed | AutomaticSave, kColourNone, 0 },
        { 6, ModeSpecificColour | RandomColour | AutomaticSave, kColourRandom, 1 },
        { 12, Speed | DirectionUpDown | AutomaticSave, kColourNone, 0 },
        { 17, ModeSpecificColour | AutomaticSave, kColourModeSpecific, 1 },
        { 18, DirectionHorizontalVertical | AutomaticSave, kColourNone, 0 },
        { 20, PerLedColour, kColourPerLed, 0 },
    };
    for (const Case& c : cases) {
        const ModeData mode = DescribeMode(c.code, WaveState());
        EXPECT_EQ(mode.flags, c.flags | Brightness) << int(c.code);
        EXPECT_EQ(mode.colourMode, c.colourMode) << int(c.code);
        EXPECT_EQ(mode.colours.size(), c.colours) << int(c.code);
        EXPECT_EQ(mode.brightnessMax, 5u);
        EXPECT_EQ(mode.brightness, 5u);
        EXPECT_EQ(mode.speedMax, (c.flags & Speed) ? 5u : 0u) << int(c.code);
    }
    // Speed is the slider's position (5 - speed byte); direction byte 0 is the right image.
    const ModeData wave = DescribeMode(1, WaveState());
    EXPECT_EQ(wave.speed, 3u);
    EXPECT_EQ(wave.direction, kDirectionRight);
    EXPECT_EQ(wave.name, "Wave");
    EXPECT_EQ(DescribeMode(20, WaveState()).name, "Direct");
}

TEST(KeyboardControllerTest, OnlyOfferedCodesTheProgramKnowsAreServedInTheKeyboardsOrder)
{
    const std::uint8_t codes[] = { 3, 19, 7, 0, 20, 7, 42 };
    EXPECT_EQ(ServedModeCodes(codes), (std::vector<std::uint8_t> { 3, 7, 20 }));
}

TEST(KeyboardControllerTest, ModeNamesAreTheEnglishLanguageFilesButTheUserModeIsDirect)
{
    const settings::CIniFile english(std::filesystem::path(VEXLO_SOURCE_DIR) / "data" / "Lang0409.ini");
    for (int code = 1; code <= 20; ++code) {
        if (code == 19)
            continue;
        const std::string expected
            = code == 20 ? "Direct" : english.Read("MODE", std::to_string(code)).value_or("");
        EXPECT_EQ(ModeName(std::uint8_t(code)), expected) << code;
    }
}

TEST(KeyboardControllerTest, AModeRequestBecomesTheWindowsWritesForWhatChanged)
{
    // From the wave: breathing at slider position 4, brightness 3, one colour.
    lighting::LightingState state = WaveState();
    ModeData request = DescribeMode(5, state);
    request.speed = 4;
    request.brightness = 3;
    request.colourMode = kColourModeSpecific;
    request.colours = { { 0, 128, 255 } };
    const lighting::LightingWrites expected
        = { ParamWrite { 0, { 5 } }, ParamWrite { 4, { 1 } }, ParamWrite { 1, { 3 } },
              ParamWrite { 2, { 1 } }, ParamWrite { 4, { 0 } }, ParamWrite { 5, { 0, 128, 255 } } };
    EXPECT_EQ(ApplyModeRequest(state, 5, request, true), expected);
    EXPECT_EQ(state.mode, 5);
    EXPECT_FALSE(state.multicolour);

    // Sent again, nothing has changed and nothing is written.
    EXPECT_TRUE(ApplyModeRequest(state, 5, request, true).empty());

    // Random colour switches multicolour back on.
    request.colourMode = kColourRandom;
    EXPECT_EQ(
        ApplyModeRequest(state, 5, request, true), (lighting::LightingWrites { ParamWrite { 4, { 1 } } }));

    // An old client sends no brightness: it is left alone.
    request.brightness = 0;
    EXPECT_TRUE(ApplyModeRequest(state, 5, request, false).empty());
}

TEST(KeyboardControllerTest, DirectionsAndFourColourChoiceMapOntoTheModesOwnControls)
{
    lighting::LightingState state = WaveState();
    state.mode = 18;
    ModeData request = DescribeMode(18, state);
    request.direction = kDirectionHorizontal; // spread
    EXPECT_EQ(ApplyModeRequest(state, 18, request, false),
        (lighting::LightingWrites { ParamWrite { 3, { lighting::kDirectionForward } } }));
    request.direction = kDirectionLeft; // not a direction of this mode
    EXPECT_TRUE(ApplyModeRequest(state, 18, request, false).empty());

    state.mode = 17;
    request = DescribeMode(17, state);
    request.colours = { { 250, 240, 10 } }; // nearest: yellow
    EXPECT_EQ(
        ApplyModeRequest(state, 17, request, false), (lighting::LightingWrites { ParamWrite { 17, { 1 } } }));
    EXPECT_EQ(DescribeMode(17, state).colours, (std::vector<Rgb> { { 255, 255, 0 } }));
}

TEST(KeyboardControllerTest, TheZoneIsTheSlotGridWithOneNamedLedPerKeySlot)
{
    const settings::Texts texts(std::filesystem::path(VEXLO_SOURCE_DIR) / "data");
    const std::vector<LedSlot> leds = BuildLedLayout(texts);
    KeyboardFacts facts;
    facts.productId = 0x5004;
    facts.firmware = 0x0108;
    const std::uint8_t codes[] = { 1, 6, 20 };
    facts.modeCodes = codes;
    facts.state = WaveState();
    facts.state.mode = 6;
    facts.page[std::size_t(lighting::kFnSlot) * 3] = 0x7F;
    const ControllerDescription c = DescribeKeyboard(facts, leds);

    EXPECT_EQ(c.type, kDeviceTypeKeyboard);
    EXPECT_EQ(c.version, "0108");
    ASSERT_EQ(c.modes.size(), 3u);
    EXPECT_EQ(c.activeMode, 1);
    ASSERT_EQ(c.zones.size(), 1u);
    const ZoneData& zone = c.zones[0];
    EXPECT_EQ(zone.matrixHeight * zone.matrixWidth, std::uint32_t(lighting::kColourSlots));
    ASSERT_EQ(c.leds.size(), zone.ledsCount);
    ASSERT_EQ(c.colours.size(), c.leds.size());

    std::set<std::string> names;
    for (std::size_t i = 0; i < c.leds.size(); ++i) {
        const std::uint32_t slot = c.leds[i].value;
        EXPECT_EQ(zone.matrix[slot], i) << "slot " << slot;
        EXPECT_NE(lighting::ControlAtSlot(int(slot)), 0) << "slot " << slot;
        EXPECT_FALSE(c.leds[i].name.empty());
        names.insert(c.leds[i].name);
        if (slot == lighting::kFnSlot) {
            EXPECT_EQ(c.colours[i], (Rgb { 0x7F, 0, 0 }));
        }
    }
    EXPECT_EQ(names.size(), c.leds.size()) << "LED names repeat";
    EXPECT_EQ(std::count(zone.matrix.begin(), zone.matrix.end(), kNoLed),
        lighting::kColourSlots - int(c.leds.size()));
    EXPECT_EQ(c.leds.back().value, lighting::kMacroKeySlot);
    EXPECT_EQ(c.leds.back().name, "G1-G9");
}

} // namespace
} // namespace vexlo::sdk
