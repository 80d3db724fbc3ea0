// SPDX-License-Identifier: GPL-3.0-or-later

#include "sdk/KeyboardController.h"

#include <algorithm>
#include <cstdio>

#include "keys/KeyName.h"
#include "keys/KeyTables.h"
#include "lighting/KeyboardView.h"
#include "lighting/ModeTable.h"
#include "sdk/SdkProtocol.h"

namespace vexlo::sdk {

namespace {

constexpr const char* kVendor = "Taviro";
constexpr const char* kZoneName = "Keyboard";
constexpr const char* kFnName = "Fn";
constexpr const char* kMacroKeysName = "G1-G9"; // the nine G keys share one LED
constexpr std::uint32_t kSliderSteps = 5; // brightness and speed positions 0..5

// Names by mode code 0..20, as the English language file names the effects; the user mode
// is "Direct", the name lighting programs look for when they set key colours.
constexpr std::array<std::string_view, 21> kModeNames = { "", "Wave", "Flow", "Snake", "Spectrum Cycle",
    "Breathing", "Static", "Reactive", "Reactive Ripple", "Reactive Line", "Starlight", "Rainbow Drift",
    "Rainbow Rise", "Ripple", "Showcase", "Rain", "Bounce", "Four Colours", "Rings", "", "Direct" };

// The four-colour choice 0..3 as colours.
constexpr std::array<Rgb, 4> kChoiceColours
    = { Rgb { 255, 0, 0 }, Rgb { 255, 255, 0 }, Rgb { 0, 255, 0 }, Rgb { 0, 0, 255 } };

Rgb ToRgb(lighting::Colour c)
{
    return { lighting::RedOf(c), lighting::GreenOf(c), lighting::BlueOf(c) };
}

std::uint32_t DirectionFlag(lighting::DirectionPair pair)
{
    switch (pair) {
    case lighting::DirectionPair::UpDown:
        return ModeFlag::DirectionUpDown;
    case lighting::DirectionPair::SpreadConverge:
        return ModeFlag::DirectionHorizontalVertical;
    default:
        return ModeFlag::DirectionLeftRight;
    }
}

// The pair's forward image (direction byte 255) is left, up or spread; spread and converge
// are told as horizontal and vertical.
Direction ForwardDirection(lighting::DirectionPair pair)
{
    switch (pair) {
    case lighting::DirectionPair::UpDown:
        return kDirectionUp;
    case lighting::DirectionPair::SpreadConverge:
        return kDirectionHorizontal;
    default:
        return kDirectionLeft;
    }
}

bool HasColourButton(const lighting::ModeInfo& info)
{
    return (info.controls & (lighting::kColourGroupA | lighting::kColourGroupB)) != 0;
}

int NearestChoice(const Rgb& c)
{
    int best = 0;
    int bestDistance = -1;
    for (std::size_t i = 0; i < kChoiceColours.size(); ++i) {
        const Rgb& k = kChoiceColours[i];
        const int dr = c.red - k.red, dg = c.green - k.green, db = c.blue - k.blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = int(i);
            bestDistance = distance;
        }
    }
    return best;
}

void Append(lighting::LightingWrites& writes, lighting::LightingWrites more)
{
    writes.insert(writes.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

std::string ModelName(std::uint16_t productId)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s keyboard %04X", kVendor, productId);
    return text;
}

} // namespace

std::vector<LedSlot> BuildLedLayout(const settings::Texts& texts)
{
    std::vector<LedSlot> leds;
    for (int slot = 0; slot < lighting::kColourSlots; ++slot) {
        const int control = lighting::ControlAtSlot(slot);
        if (control == 0)
            continue;
        std::string name;
        if (slot == lighting::kMacroKeySlot)
            name = kMacroKeysName;
        else if (control == keys::kFnControlId)
            name = kFnName;
        else
            name = keys::KeyName(keys::KeyCodeOf(keys::KeyIndexOfControl(control)), texts);
        leds.push_back({ std::uint8_t(slot), std::move(name) });
    }
    return leds;
}

std::vector<std::uint8_t> ServedModeCodes(std::span<const std::uint8_t> modeCodes)
{
    lighting::ModeTable table;
    table.Build(modeCodes);
    std::vector<std::uint8_t> codes;
    for (std::uint8_t code : table.Codes())
        if (lighting::ModeInfoOf(code).known && std::find(codes.begin(), codes.end(), code) == codes.end())
            codes.push_back(code);
    return codes;
}

std::string_view ModeName(std::uint8_t code)
{
    return code < kModeNames.size() ? kModeNames[code] : std::string_view();
}

ModeData DescribeMode(std::uint8_t code, const lighting::LightingState& state)
{
    const lighting::ModeInfo info = lighting::ModeInfoOf(code);
    ModeData mode;
    mode.name = std::string(ModeName(code));
    mode.value = code;
    mode.flags = ModeFlag::Brightness;
    mode.brightnessMax = kSliderSteps;
    mode.brightness = std::min<std::uint32_t>(state.brightness, kSliderSteps);
    if (info.controls & lighting::kSpeedGroup) {
        mode.flags |= ModeFlag::Speed;
        mode.speedMax = kSliderSteps;
        mode.speed = std::uint32_t(lighting::SpeedPositionOf(state.speed));
    }
    if (info.controls & lighting::kDirectionGroup) {
        mode.flags |= DirectionFlag(info.directionPair);
        const Direction forward = ForwardDirection(info.directionPair);
        mode.direction = state.direction == lighting::kDirectionBackward ? forward + 1 : forward;
    }
    if (HasColourButton(info)) {
        mode.flags |= ModeFlag::ModeSpecificColour | ModeFlag::RandomColour;
        mode.coloursMin = mode.coloursMax = 1;
        mode.colours = { ToRgb(state.colour) };
        mode.colourMode = state.multicolour ? kColourRandom : kColourModeSpecific;
    } else if (info.controls & lighting::kFourColourGroup) {
        mode.flags |= ModeFlag::ModeSpecificColour;
        mode.coloursMin = mode.coloursMax = 1;
        mode.colours
            = { kChoiceColours[std::min<std::size_t>(state.colourChoice, kChoiceColours.size() - 1)] };
        mode.colourMode = kColourModeSpecific;
    } else if (info.controls & lighting::kUserModeGroup) {
        mode.flags |= ModeFlag::PerLedColour;
        mode.colourMode = kColourPerLed;
    }
    // The keyboard keeps every lighting write in its profile's record.
    if (code != lighting::kUserMode)
        mode.flags |= ModeFlag::AutomaticSave;
    return mode;
}

ControllerDescription DescribeKeyboard(const KeyboardFacts& facts, std::span<const LedSlot> leds)
{
    ControllerDescription c;
    c.type = kDeviceTypeKeyboard;
    c.name = ModelName(facts.productId);
    c.vendor = kVendor;
    char description[96];
    std::snprintf(description, sizeof description, "RGB mechanical keyboard (USB %04X:%04X), served by vexlo",
        facts.vendorId, facts.productId);
    c.description = description;
    char firmware[8];
    std::snprintf(firmware, sizeof firmware, "%04X", facts.firmware);
    c.version = firmware;
    c.location = facts.location;

    const std::vector<std::uint8_t> codes = ServedModeCodes(facts.modeCodes);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        c.modes.push_back(DescribeMode(codes[i], facts.state));
        if (codes[i] == facts.state.mode)
            c.activeMode = std::int32_t(i);
    }

    ZoneData zone;
    zone.name = kZoneName;
    zone.type = kZoneTypeMatrix;
    zone.ledsMin = zone.ledsMax = zone.ledsCount = std::uint32_t(leds.size());
    zone.matrixHeight = lighting::kLedRows;
    zone.matrixWidth = lighting::kLedColumns;
    zone.matrix.assign(std::size_t(lighting::kColourSlots), kNoLed);
    for (std::size_t i = 0; i < leds.size(); ++i) {
        const std::size_t at = std::size_t(leds[i].slot) * device::kKeyColourBytesPerKey;
        zone.matrix[leds[i].slot] = std::uint32_t(i);
        c.leds.push_back({ leds[i].name, leds[i].slot });
        c.colours.push_back({ facts.page[at], facts.page[at + 1], facts.page[at + 2] });
    }
    c.zones.push_back(std::move(zone));
    return c;
}

lighting::LightingWrites ApplyModeRequest(
    lighting::LightingState& state, std::uint8_t code, const ModeData& request, bool withBrightness)
{
    const lighting::ModeInfo info = lighting::ModeInfoOf(code);
    lighting::LightingWrites writes;
    if (!info.known)
        return writes;
    if (state.mode != code)
        Append(writes, lighting::SelectMode(state, code));
    if (withBrightness)
        Append(writes,
            lighting::SetBrightness(state, int(std::min<std::uint32_t>(request.brightness, kSliderSteps))));
    if (info.controls & lighting::kSpeedGroup)
        Append(writes,
            lighting::SetSpeedPosition(state, int(std::min<std::uint32_t>(request.speed, kSliderSteps))));
    if (info.controls & lighting::kDirectionGroup) {
        const Direction forward = ForwardDirection(info.directionPair);
        if (request.direction == forward || request.direction == forward + 1u) {
            const std::uint8_t direction
                = request.direction == forward ? lighting::kDirectionForward : lighting::kDirectionBackward;
            if (direction != state.direction)
                Append(writes, lighting::SetDirection(state, direction));
        }
    }
    const bool modeSpecific = request.colourMode == kColourModeSpecific && !request.colours.empty();
    if (HasColourButton(info)) {
        if (request.colourMode == kColourRandom && !state.multicolour) {
            Append(writes, lighting::ToggleMulticolour(state));
        } else if (modeSpecific) {
            const Rgb& c = request.colours.front();
            const lighting::Colour colour = lighting::MakeColour(c.red, c.green, c.blue);
            if (state.multicolour || colour != state.colour)
                Append(writes, lighting::ChooseColour(state, colour));
        }
    } else if ((info.controls & lighting::kFourColourGroup) && modeSpecific) {
        const int choice = NearestChoice(request.colours.front());
        if (choice != state.colourChoice)
            Append(writes, lighting::ChooseColourChoice(state, choice));
    }
    return writes;
}

} // namespace vexlo::sdk
