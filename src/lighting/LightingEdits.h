// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "lighting/LightingRecord.h"

#include <cstdint>
#include <vector>

namespace vexlo::lighting {

// One CMD_WRITE_PARAMS: bytes written at ShownProfile x 42 + offset (see ParamAddress).
struct ParamWrite {
    std::uint8_t offset = 0;
    std::vector<std::uint8_t> bytes;

    bool operator==(const ParamWrite&) const = default;
};

// The writes of one lighting handler, in order, all inside one CMD_BEGIN .. CMD_END.
// Empty: the handler sends nothing (not even CMD_BEGIN / CMD_END).
using LightingWrites = std::vector<ParamWrite>;

// Each handler below updates state first and returns what must be written to the keyboard.
// None of them does any I/O; a failed write does not roll the state back.

// Mode chosen in the mode list. Known codes write byte 0 and, for the codes that carry a
// colour group B, byte 4 = multicolour (0 or 1). An unknown code (0, 19, above 20) writes
// nothing and sets the mode to 0.
LightingWrites SelectMode(LightingState& state, std::uint8_t code);

// Brightness slider at position 0..5 (clamped). Writes byte 1 only when it changes.
LightingWrites SetBrightness(LightingState& state, int position);

// Speed slider at position 0..5 (clamped); the speed is 5 - position. Writes byte 2 only
// when the speed changes.
LightingWrites SetSpeedPosition(LightingState& state, int position);

// Direction image clicked: kDirectionForward (1149) or kDirectionBackward (1150). Always
// writes byte 3.
LightingWrites SetDirection(LightingState& state, std::uint8_t direction);

// Colour chosen on either colour button: multicolour off, writes byte 4 = 0, then bytes
// 5-7 = red, green, blue (two writes).
LightingWrites ChooseColour(LightingState& state, Colour colour);

// Either multicolour toggle: flips multicolour, writes byte 4 = 1 or 0.
LightingWrites ToggleMulticolour(LightingState& state);

// Four-colour choice 0..3 (red, yellow, green, blue; others become 0): writes byte 17.
LightingWrites ChooseColourChoice(LightingState& state, int choice);

// Report-rate button k = 0..3 (clamped): writes byte 15 = k.
LightingWrites SetReportRate(LightingState& state, int rate);

// Speed slider position shown for a speed (5 - speed, kept in 0..5).
constexpr int SpeedPositionOf(std::uint8_t speed)
{
    return speed >= kMaxSpeed ? 0 : kMaxSpeed - speed;
}

// Reset to default: the state becomes the default record (mode 1, brightness 5, speed 2,
// direction 0, multicolour on, white, report rate 0, choice 0); the returned write is the
// 35 default bytes at offset 0. The mode selection of mode 1 that precedes it (when the
// keyboard offers mode 1) is a separate SelectMode call made by the caller beforehand.
LightingWrites WriteDefaultLighting(LightingState& state);

// Copies the bytes of writes into a record (keeps a mirror in step with what was sent).
void ApplyWrites(LightingRecord& record, const LightingWrites& writes);

} // namespace vexlo::lighting
