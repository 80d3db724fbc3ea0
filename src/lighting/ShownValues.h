// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Lighting values as the window shows them, and back to the bytes of the lighting record:
// the speed slider's position, the direction's word, the report rate in Hz. vexloctl and the
// profile text speak in these terms; dumps and --json keep the record's bytes beside them.
namespace vexlo::lighting {

// The report rates of the buttons report1..report4 (rate codes 0..3).
inline constexpr std::array<int, 4> kReportRatesHz { 1000, 500, 250, 125 };

// The rate in Hz of a record's rate code (a code above 3 is shown as 3, as the window does).
int ReportRateHz(std::uint8_t rate);
// The rate code of a rate in Hz; nullopt for a rate no button offers.
std::optional<std::uint8_t> ReportRateOfHz(long long hz);

// The speed slider's position (0..5) for a record's speed byte, and the byte for a position.
int SpeedSliderOf(std::uint8_t speed);
std::uint8_t SpeedOfSlider(int position);

// The word of the direction image the window shows selected for a mode: "left"/"right",
// "up"/"down" (mode 12) or "spread"/"converge" (mode 18). Any non-zero byte is the first.
std::string_view DirectionWord(std::uint8_t mode, std::uint8_t direction);
// The direction byte of any of those six words (255 for left, up, spread; 0 for the
// others); nullopt for another word.
std::optional<std::uint8_t> DirectionOfWord(std::string_view word);

} // namespace vexlo::lighting
