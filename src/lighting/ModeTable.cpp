// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/ModeTable.h"

#include <algorithm>

namespace vexlo::lighting {

namespace {

// Answers what the lighting panel shows for a mode: its control groups, its images and its place
// in the mode list. ModeInfoOf gives a mode's groups as a bit mask, and ControlsOfGroup turns one
// group into control ids. These lookups read constant tables, while ModeTable keeps the codes of
// one byte list. Build must fill it before CodeAt or PositionOf can find anything.
constexpr std::uint32_t kAlways = kModeListGroup | kBrightnessGroup;

// Adds the mode list and brightness groups to the given controls, so the table lines name only
// what differs. Codes 0 and 19 bypass it and keep the ModeInfo defaults.
constexpr ModeInfo Known(std::uint32_t controls, bool writesMulticolour,
    DirectionPair pair = DirectionPair::LeftRight, std::string_view suffix = "")
{
    return ModeInfo { true, kAlways | controls, writesMulticolour, pair, suffix };
}

// Index = mode code 0..20.
constexpr std::array<ModeInfo, 21> kModes = {
    ModeInfo {}, // 0
    Known(kSpeedGroup | kDirectionGroup | kColourGroupB, true, DirectionPair::LeftRight, "2"), // 1
    Known(kSpeedGroup | kDirectionGroup | kColourGroupB, true, DirectionPair::LeftRight, "2"), // 2
    Known(kSpeedGroup | kDirectionGroup | kColourGroupB, true, DirectionPair::LeftRight, "2"), // 3
    Known(kSpeedGroup, false), // 4
    Known(kSpeedGroup | kColourGroupB, true), // 5
    Known(kColourGroupA, false), // 6
    Known(kSpeedGroup | kColourGroupB, true), // 7
    Known(kSpeedGroup | kColourGroupB, true), // 8
    Known(kSpeedGroup | kColourGroupB, true), // 9
    Known(kSpeedGroup | kColourGroupB, false), // 10
    Known(kSpeedGroup, false), // 11
    Known(kSpeedGroup | kDirectionGroup, false, DirectionPair::UpDown, "3"), // 12
    Known(kSpeedGroup | kColourGroupB, true), // 13
    Known(kSpeedGroup | kColourGroupB, true), // 14
    Known(kSpeedGroup | kColourGroupB, true), // 15
    Known(kColourGroupA, false), // 16
    Known(kFourColourGroup, false), // 17
    Known(kDirectionGroup, false, DirectionPair::SpreadConverge), // 18
    ModeInfo {}, // 19
    Known(kUserModeGroup, false), // 20
};

constexpr std::array<int, 1> kModeListIds = { LightingControlId::ModeList };
constexpr std::array<int, 2> kBrightnessIds
    = { LightingControlId::BrightnessLabel, LightingControlId::BrightnessSlider };
constexpr std::array<int, 2> kSpeedIds = { LightingControlId::SpeedLabel, LightingControlId::SpeedSlider };
constexpr std::array<int, 3> kDirectionIds = { LightingControlId::DirectionLabel,
    LightingControlId::DirectionForward, LightingControlId::DirectionBackward };
constexpr std::array<int, 4> kColourAIds
    = { LightingControlId::ColourALabel, LightingControlId::ColourAButton, LightingControlId::ColourAToggle,
          LightingControlId::ColourAToggleLabel };
constexpr std::array<int, 4> kColourBIds
    = { LightingControlId::ColourBLabel, LightingControlId::ColourBButton, LightingControlId::ColourBToggle,
          LightingControlId::ColourBToggleLabel };
constexpr std::array<int, 4> kFourColourIds = { LightingControlId::ChoiceRed, LightingControlId::ChoiceYellow,
    LightingControlId::ChoiceGreen, LightingControlId::ChoiceBlue };
constexpr std::array<int, 8> kUserModeIds = { UserModeControlId::ModeList, UserModeControlId::PaintLabel,
    UserModeControlId::PaintColour, UserModeControlId::BaseLabel, UserModeControlId::BaseColour,
    UserModeControlId::ToolLabel, UserModeControlId::PaintTool, UserModeControlId::MarkTool };

// Indexed by the value of a DirectionPair without a range check, so the entries must stay in the
// order of that enumeration.
constexpr std::array<DirectionImages, 3> kDirectionImages = {
    DirectionImages { { "leftup.bmp", "leftdown.bmp" }, { "rightup.bmp", "rightdown.bmp" } },
    DirectionImages { { "upup.bmp", "updown.bmp" }, { "downdown.bmp", "downup.bmp" } },
    DirectionImages { { "kuosan.bmp", "kuosandown.bmp" }, { "julong.bmp", "julongdown.bmp" } },
};

constexpr std::array<std::string_view, 6> kBrightnessThumbs
    = { "0.bmp", "1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp" };
// Indexed by slider position, not by speed: speed 2 stands at 5 - 2 = 3 and shows 9.bmp.
constexpr std::array<std::string_view, 6> kSpeedThumbs
    = { "6.bmp", "7.bmp", "8.bmp", "9.bmp", "10.bmp", "11.bmp" };

constexpr std::array<ImagePair, 4> kFourColourImages = {
    ImagePair { "hong.bmp", "hongok.bmp" },
    ImagePair { "huang.bmp", "huangok.bmp" },
    ImagePair { "lv.bmp", "lvok.bmp" },
    ImagePair { "lan.bmp", "lanok.bmp" },
};

// Clamps while the value is still an int, since a negative number cast to size_t would become
// huge. With six entries, -1 gives 0 and 9 gives 5. size must be at least 1.
constexpr std::size_t ClampIndex(int value, std::size_t size)
{
    return std::size_t(std::clamp(value, 0, int(size) - 1));
}

} // namespace

// Expects a single group bit. A combination matches no case and gives an empty span, so a mode's
// whole mask has to be split into its groups first. The spans view static arrays and stay valid.
std::span<const int> ControlsOfGroup(LightingControlGroup group)
{
    switch (group) {
    case kModeListGroup:
        return kModeListIds;
    case kBrightnessGroup:
        return kBrightnessIds;
    case kSpeedGroup:
        return kSpeedIds;
    case kDirectionGroup:
        return kDirectionIds;
    case kColourGroupA:
        return kColourAIds;
    case kColourGroupB:
        return kColourBIds;
    case kFourColourGroup:
        return kFourColourIds;
    case kUserModeGroup:
        return kUserModeIds;
    }
    return {};
}

ModeInfo ModeInfoOf(std::uint8_t code)
{
    // Codes from 21 up get the same default entry as 0 and 19.
    return code < kModes.size() ? kModes[code] : ModeInfo {};
}

const DirectionImages& DirectionImagesOf(DirectionPair pair)
{
    return kDirectionImages[std::size_t(pair)];
}

std::string_view BrightnessThumbImage(int brightness)
{
    return kBrightnessThumbs[ClampIndex(brightness, kBrightnessThumbs.size())];
}

std::string_view SpeedThumbImage(int position)
{
    return kSpeedThumbs[ClampIndex(position, kSpeedThumbs.size())];
}

const ImagePair& FourColourImages(int choice)
{
    return kFourColourImages[ClampIndex(choice, kFourColourImages.size())];
}

// Zero bytes are dropped without leaving a gap: 1, 0, 5 puts code 5 at position 1. They still
// count towards the kCapacity bytes read, and repeated or unknown codes are kept.
void ModeTable::Build(std::span<const std::uint8_t> modeBytes)
{
    Clear();
    for (std::uint8_t code : modeBytes.first(std::min(modeBytes.size(), kCapacity))) {
        if (code != 0)
            entries_[std::size_t(count_++)] = code;
    }
}

// Returns 0 outside the list, also for the -1 of PositionOf; Build stores no zero, so 0 cannot be
// mistaken for an entry.
std::uint8_t ModeTable::CodeAt(int position) const
{
    return position >= 0 && position < count_ ? entries_[std::size_t(position)] : 0;
}

// A repeated code gives its first position.
int ModeTable::PositionOf(std::uint8_t code) const
{
    if (code == 0)
        return -1;
    for (int i = 0; i < count_; ++i) {
        if (entries_[std::size_t(i)] == code)
            return i;
    }
    return -1;
}

} // namespace vexlo::lighting
