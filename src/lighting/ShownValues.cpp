// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/ShownValues.h"

#include <algorithm>

#include "lighting/LightingEdits.h"
#include "lighting/LightingRecord.h"
#include "lighting/ModeTable.h"

namespace vexlo::lighting {

namespace {

struct DirectionWords {
    DirectionPair pair;
    std::string_view forward; // byte 255 (1149)
    std::string_view backward; // byte 0 (1150)
};

constexpr std::array<DirectionWords, 3> kDirectionWords { {
    { DirectionPair::LeftRight, "left", "right" },
    { DirectionPair::UpDown, "up", "down" },
    { DirectionPair::SpreadConverge, "spread", "converge" },
} };

} // namespace

int ReportRateHz(std::uint8_t rate)
{
    return kReportRatesHz[std::min<std::size_t>(rate, kMaxReportRate)];
}

std::optional<std::uint8_t> ReportRateOfHz(long long hz)
{
    const auto found = std::find(kReportRatesHz.begin(), kReportRatesHz.end(), hz);
    if (found == kReportRatesHz.end())
        return std::nullopt;
    return std::uint8_t(found - kReportRatesHz.begin());
}

int SpeedSliderOf(std::uint8_t speed)
{
    return SpeedPositionOf(speed);
}

std::uint8_t SpeedOfSlider(int position)
{
    return std::uint8_t(kMaxSpeed - std::clamp(position, 0, int(kMaxSpeed)));
}

std::string_view DirectionWord(std::uint8_t mode, std::uint8_t direction)
{
    const DirectionPair pair = ModeInfoOf(mode).directionPair;
    for (const DirectionWords& words : kDirectionWords)
        if (words.pair == pair)
            return direction != kDirectionBackward ? words.forward : words.backward;
    return direction != kDirectionBackward ? kDirectionWords[0].forward : kDirectionWords[0].backward;
}

std::optional<std::uint8_t> DirectionOfWord(std::string_view word)
{
    for (const DirectionWords& words : kDirectionWords) {
        if (word == words.forward)
            return kDirectionForward;
        if (word == words.backward)
            return kDirectionBackward;
    }
    return std::nullopt;
}

} // namespace vexlo::lighting
