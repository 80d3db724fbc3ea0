// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/LightingRecord.h"

#include <algorithm>

namespace vexlo::lighting {

// Converts between the raw bytes of one lighting record and a LightingState, and builds the record
// used for a reset. Decoding limits the report rate and colour choice, while encoding copies the
// state's values as they are, so an out-of-range value put into the state elsewhere would be
// stored unchanged. panelOn takes part in neither direction.
void DecodeLightingRecord(std::span<const std::uint8_t, kLightingRecordSize> record, LightingState& state)
{
    state.mode = record[RecordOffset::Mode];
    state.brightness = record[RecordOffset::Brightness];
    state.speed = record[RecordOffset::Speed];
    state.direction = record[RecordOffset::Direction];
    state.multicolour = record[RecordOffset::Multicolour] != 0;
    state.colour
        = MakeColour(record[RecordOffset::Red], record[RecordOffset::Green], record[RecordOffset::Blue]);
    state.reportRate = std::min(record[RecordOffset::ReportRate], kMaxReportRate);
    const std::uint8_t choice = record[RecordOffset::ColourChoice];
    state.colourChoice = choice <= kMaxColourChoice ? choice : 0;
}

// The state has no place for the other bytes of a record, so decoding and encoding again turns
// them into 0, and a multicolour byte of 0xFF comes back as 1.
LightingRecord EncodeLightingRecord(const LightingState& state)
{
    LightingRecord record {};
    record[RecordOffset::Mode] = state.mode;
    record[RecordOffset::Brightness] = state.brightness;
    record[RecordOffset::Speed] = state.speed;
    record[RecordOffset::Direction] = state.direction;
    record[RecordOffset::Multicolour] = state.multicolour ? 1 : 0;
    record[RecordOffset::Red] = RedOf(state.colour);
    record[RecordOffset::Green] = GreenOf(state.colour);
    record[RecordOffset::Blue] = BlueOf(state.colour);
    record[RecordOffset::ReportRate] = state.reportRate;
    record[RecordOffset::ColourChoice] = state.colourChoice;
    return record;
}

std::array<std::uint8_t, kDefaultRecordLength> DefaultLightingRecord()
{
    std::array<std::uint8_t, kDefaultRecordLength> record {};
    record[RecordOffset::Mode] = 1;
    record[RecordOffset::Brightness] = kMaxBrightness;
    record[RecordOffset::Speed] = 2;
    record[RecordOffset::Direction] = kDirectionBackward;
    record[RecordOffset::Multicolour] = 0xFF;
    record[RecordOffset::Red] = 0xFF;
    record[RecordOffset::Green] = 0xFF;
    record[RecordOffset::Blue] = 0xFF;
    return record;
}

} // namespace vexlo::lighting
