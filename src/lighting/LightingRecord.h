// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexlo::lighting {

// A colour as the window keeps it: red | green << 8 | blue << 16.
using Colour = std::uint32_t;

constexpr Colour MakeColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return Colour(red) | Colour(green) << 8 | Colour(blue) << 16;
}
constexpr std::uint8_t RedOf(Colour c)
{
    return std::uint8_t(c & 0xFF);
}
constexpr std::uint8_t GreenOf(Colour c)
{
    return std::uint8_t((c >> 8) & 0xFF);
}
constexpr std::uint8_t BlueOf(Colour c)
{
    return std::uint8_t((c >> 16) & 0xFF);
}

inline constexpr Colour kWhite = MakeColour(0xFF, 0xFF, 0xFF);

// One profile's lighting parameters, 42 bytes in the keyboard's parameter area; profile p
// starts at byte address p x 42.
inline constexpr std::size_t kLightingRecordSize = 42;
using LightingRecord = std::array<std::uint8_t, kLightingRecordSize>;

// Byte offsets inside a LightingRecord.
namespace RecordOffset {
inline constexpr std::uint8_t Mode = 0;
inline constexpr std::uint8_t Brightness = 1;
inline constexpr std::uint8_t Speed = 2;
inline constexpr std::uint8_t Direction = 3;
inline constexpr std::uint8_t Multicolour = 4;
inline constexpr std::uint8_t Red = 5;
inline constexpr std::uint8_t Green = 6;
inline constexpr std::uint8_t Blue = 7;
inline constexpr std::uint8_t ReportRate = 15;
inline constexpr std::uint8_t ColourChoice = 17;
}

inline constexpr std::uint8_t kMaxBrightness = 5;
inline constexpr std::uint8_t kMaxSpeed = 5;
inline constexpr std::uint8_t kDirectionForward = 255; // "left", "up", "spread" image (1149)
inline constexpr std::uint8_t kDirectionBackward = 0; // "right", "down", "converge" image (1150)
inline constexpr std::uint8_t kMaxReportRate = 3;
inline constexpr std::uint8_t kMaxColourChoice = 3; // 0 red, 1 yellow, 2 green, 3 blue

// Reset to default writes only the first 35 bytes of a record; bytes 35-41 stay as they are.
inline constexpr std::size_t kDefaultRecordLength = 35;

// The decoded lighting record of the shown profile plus the panel switch.
struct LightingState {
    std::uint8_t mode = 0;
    std::uint8_t brightness = 0;
    std::uint8_t speed = 0; // the speed slider shows 5 - speed
    std::uint8_t direction = 0; // 0 or 255; any non-zero value runs the preview forward
    bool multicolour = false;
    Colour colour = 0;
    std::uint8_t reportRate = 0; // 0..3
    std::uint8_t colourChoice = 0; // 0..3
    bool panelOn = false; // LightingPanelOn

    bool operator==(const LightingState&) const = default;
};

// Byte address of a record byte of a profile in the parameter area (profile x 42 + offset).
constexpr std::uint16_t ParamAddress(int profile, std::uint8_t offset)
{
    return std::uint16_t(profile * int(kLightingRecordSize) + offset);
}

// Decodes a record into state; every field but panelOn is replaced. A report rate above 3
// becomes 3 and a colour choice above 3 becomes 0 (how the window shows and keeps them).
void DecodeLightingRecord(std::span<const std::uint8_t, kLightingRecordSize> record, LightingState& state);

// The record bytes the state stands for: bytes 0-7, 15 and 17 from the state, the rest 0.
// Multicolour is stored as 0 or 1.
LightingRecord EncodeLightingRecord(const LightingState& state);

// The 35 bytes reset to default writes: mode 1, brightness 5, speed 2, direction 0,
// multicolour 0xFF, colour white, bytes 8-34 zero.
std::array<std::uint8_t, kDefaultRecordLength> DefaultLightingRecord();

} // namespace vexlo::lighting
