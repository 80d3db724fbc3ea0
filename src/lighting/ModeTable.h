// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vexlo::lighting {

// The user lighting mode: key colours painted by the user (KeyColourTable, user colour files).
inline constexpr std::uint8_t kUserMode = 20;
// The code of the four-colour choice (byte 17).
inline constexpr std::uint8_t kFourColourMode = 17;

// Groups of lighting controls a mode shows (bit flags).
enum LightingControlGroup : std::uint32_t {
    kModeListGroup = 1u << 0, // 1146
    kBrightnessGroup = 1u << 1, // 1172, 1178
    kSpeedGroup = 1u << 2, // 1166, 1179
    kDirectionGroup = 1u << 3, // 1148, 1149, 1150
    kColourGroupA = 1u << 4, // 1151, 1152, 1175, 1176
    kColourGroupB = 1u << 5, // 1154, 1155, 1156, 1173
    kFourColourGroup = 1u << 6, // 1194 .. 1197
    kUserModeGroup = 1u << 7, // the user-mode controls
};

// Control ids of the lighting controls of the main window.
namespace LightingControlId {
inline constexpr int PanelSwitch = 1167;
inline constexpr int PanelLabel = 1171;
inline constexpr int ModeList = 1146;
inline constexpr int BrightnessLabel = 1172;
inline constexpr int BrightnessSlider = 1178;
inline constexpr int SpeedLabel = 1166;
inline constexpr int SpeedSlider = 1179;
inline constexpr int DirectionLabel = 1148;
inline constexpr int DirectionForward = 1149; // direction 255
inline constexpr int DirectionBackward = 1150; // direction 0
inline constexpr int ColourALabel = 1151;
inline constexpr int ColourAButton = 1152;
inline constexpr int ColourAToggle = 1175;
inline constexpr int ColourAToggleLabel = 1176;
inline constexpr int ColourBLabel = 1154;
inline constexpr int ColourBButton = 1155;
inline constexpr int ColourBToggle = 1156;
inline constexpr int ColourBToggleLabel = 1173;
inline constexpr int ChoiceRed = 1194;
inline constexpr int ChoiceYellow = 1195;
inline constexpr int ChoiceGreen = 1196;
inline constexpr int ChoiceBlue = 1197;
}

// Control ids of the user-mode controls of the main window (mode 20).
namespace UserModeControlId {
inline constexpr int ModeList = 1198; // editable: renames the selected user mode
inline constexpr int PaintLabel = 1159;
inline constexpr int PaintColour = 1160;
inline constexpr int BaseLabel = 1161;
inline constexpr int BaseColour = 1162;
inline constexpr int ToolLabel = 1163;
inline constexpr int PaintTool = 1164; // tool 0: paints with the paint colour
inline constexpr int MarkTool = 1165; // tool 1: marks with the base colour
}

// The control ids of each group (kUserModeGroup: the UserModeControlId controls).
std::span<const int> ControlsOfGroup(LightingControlGroup group);

// Which pictures the two direction images show and where the direction controls sit.
enum class DirectionPair : std::uint8_t { LeftRight, UpDown, SpreadConverge };

struct ImagePair {
    std::string_view normal;
    std::string_view selected;
};

struct DirectionImages {
    ImagePair forward; // 1149, direction 255
    ImagePair backward; // 1150, direction 0
};

struct ModeInfo {
    bool known = false; // one of 1..18, 20
    std::uint32_t controls = 0; // LightingControlGroup flags shown with the panel on
    bool writesMulticolour = false; // selecting the mode also writes byte 4
    DirectionPair directionPair = DirectionPair::LeftRight;
    // Suffix of the direction controls' skin keys: "" (layout 1), "2" or "3".
    std::string_view layoutSuffix;
};

// What the window shows and writes for a mode code (any code; unknown codes show nothing).
ModeInfo ModeInfoOf(std::uint8_t code);

const DirectionImages& DirectionImagesOf(DirectionPair pair);

// Slider thumb pictures: brightness 0..5 shows "0.bmp".."5.bmp", speed position 0..5
// "6.bmp".."11.bmp". Positions outside 0..5 are clamped.
std::string_view BrightnessThumbImage(int brightness);
std::string_view SpeedThumbImage(int position);

// Four-colour choice pictures for choice 0..3 (red, yellow, green, blue).
const ImagePair& FourColourImages(int choice);

// Pictures of the multicolour toggles and the panel switch.
inline constexpr std::string_view kToggleOnImage = "sjsdown.bmp";
inline constexpr std::string_view kToggleOffImage = "sjsup.bmp";
inline constexpr std::string_view kPanelOnImage = "dengdown.bmp";
inline constexpr std::string_view kPanelOffImage = "dengup.bmp";

// The mode list: entry i holds the code of the i-th item of the lighting mode list.
class ModeTable {
public:
    static constexpr std::size_t kCapacity = 32;

    // Rebuilds the table from the status block's mode bytes (12..43): every non-zero code,
    // in order. Extra bytes beyond 32 are ignored.
    void Build(std::span<const std::uint8_t> modeBytes);
    void Clear() { *this = ModeTable {}; }

    // The code of list item position, or 0 when position is outside the list.
    std::uint8_t CodeAt(int position) const;
    // The first position holding code, or -1 (also for code 0).
    int PositionOf(std::uint8_t code) const;
    bool Offers(std::uint8_t code) const { return PositionOf(code) >= 0; }
    int Count() const { return count_; }
    std::span<const std::uint8_t> Codes() const { return { entries_.data(), std::size_t(count_) }; }

private:
    std::array<std::uint8_t, kCapacity> entries_ {};
    int count_ = 0;
};

} // namespace vexlo::lighting
