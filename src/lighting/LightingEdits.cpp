// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/LightingEdits.h"

#include "lighting/ModeTable.h"

#include <algorithm>

namespace vexlo::lighting {

namespace {

ParamWrite Byte(std::uint8_t offset, std::uint8_t value)
{
    return ParamWrite { offset, { value } };
}

std::uint8_t MulticolourByte(const LightingState& state)
{
    return state.multicolour ? 1 : 0;
}

} // namespace

LightingWrites SelectMode(LightingState& state, std::uint8_t code)
{
    const ModeInfo info = ModeInfoOf(code);
    if (!info.known) {
        state.mode = 0;
        return {};
    }
    state.mode = code;
    LightingWrites writes { Byte(RecordOffset::Mode, code) };
    if (info.writesMulticolour)
        writes.push_back(Byte(RecordOffset::Multicolour, MulticolourByte(state)));
    return writes;
}

LightingWrites SetBrightness(LightingState& state, int position)
{
    const auto value = std::uint8_t(std::clamp(position, 0, int(kMaxBrightness)));
    if (value == state.brightness)
        return {};
    state.brightness = value;
    return { Byte(RecordOffset::Brightness, value) };
}

LightingWrites SetSpeedPosition(LightingState& state, int position)
{
    const auto value = std::uint8_t(kMaxSpeed - std::clamp(position, 0, int(kMaxSpeed)));
    if (value == state.speed)
        return {};
    state.speed = value;
    return { Byte(RecordOffset::Speed, value) };
}

LightingWrites SetDirection(LightingState& state, std::uint8_t direction)
{
    state.direction = direction;
    return { Byte(RecordOffset::Direction, direction) };
}

LightingWrites ChooseColour(LightingState& state, Colour colour)
{
    state.multicolour = false;
    state.colour = colour & 0xFFFFFF;
    return { Byte(RecordOffset::Multicolour, 0),
        ParamWrite { RecordOffset::Red, { RedOf(colour), GreenOf(colour), BlueOf(colour) } } };
}

LightingWrites ToggleMulticolour(LightingState& state)
{
    state.multicolour = !state.multicolour;
    return { Byte(RecordOffset::Multicolour, MulticolourByte(state)) };
}

LightingWrites ChooseColourChoice(LightingState& state, int choice)
{
    state.colourChoice = choice >= 0 && choice <= kMaxColourChoice ? std::uint8_t(choice) : 0;
    return { Byte(RecordOffset::ColourChoice, state.colourChoice) };
}

LightingWrites SetReportRate(LightingState& state, int rate)
{
    state.reportRate = std::uint8_t(std::clamp(rate, 0, int(kMaxReportRate)));
    return { Byte(RecordOffset::ReportRate, state.reportRate) };
}

LightingWrites WriteDefaultLighting(LightingState& state)
{
    const auto bytes = DefaultLightingRecord();
    LightingRecord record {};
    std::copy(bytes.begin(), bytes.end(), record.begin());
    DecodeLightingRecord(record, state);
    return { ParamWrite { 0, { bytes.begin(), bytes.end() } } };
}

void ApplyWrites(LightingRecord& record, const LightingWrites& writes)
{
    for (const ParamWrite& write : writes) {
        for (std::size_t i = 0; i < write.bytes.size() && write.offset + i < record.size(); ++i)
            record[write.offset + i] = write.bytes[i];
    }
}

} // namespace vexlo::lighting
