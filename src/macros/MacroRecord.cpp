// SPDX-License-Identifier: GPL-3.0-or-later

#include "macros/MacroRecord.h"

#include <algorithm>

#include "keys/Bytes.h"

namespace vexlo::macros {

using namespace keys::bytes;

MacroRecord ReadMacroRecord(std::span<const uint8_t, kMacroRecordSize> bytes)
{
    const uint8_t* p = bytes.data();
    MacroRecord record;
    for (int i = 0; i < kMaxMacroNameChars; ++i) {
        const char16_t c = static_cast<char16_t>(LoadU16(p + 2 * i));
        if (c == 0)
            break;
        record.name.push_back(c);
    }
    record.repeatCount = p[kMacroRepeatOffset];
    record.newMacroFlag = LoadU16(p + kMacroNewFlagOffset);
    record.id = LoadU16(p + kMacroIdOffset);
    const int count = std::min<int>(LoadU16(p + kMacroEventCountOffset), MAX_MACRO_EVENTS);
    record.events.resize(static_cast<size_t>(count));
    for (int j = 0; j < count; ++j) {
        const uint8_t* e = p + kMacroEventsOffset + kMacroEventSize * static_cast<size_t>(j);
        record.events[static_cast<size_t>(j)] = MacroEvent { LoadI32(e), LoadU16(e + 4), LoadU16(e + 6) };
    }
    return record;
}

void WriteMacroRecord(const MacroRecord& record, std::span<uint8_t, kMacroRecordSize> bytes)
{
    uint8_t* p = bytes.data();
    std::fill(bytes.begin(), bytes.end(), uint8_t { 0 });
    const size_t nameLength = std::min<size_t>(record.name.size(), kMaxMacroNameChars);
    for (size_t i = 0; i < nameLength; ++i)
        StoreU16(p + 2 * i, static_cast<uint16_t>(record.name[i]));
    p[kMacroRepeatOffset] = record.repeatCount;
    StoreU16(p + kMacroNewFlagOffset, record.newMacroFlag);
    StoreU16(p + kMacroIdOffset, record.id);
    const size_t count = std::min<size_t>(record.events.size(), MAX_MACRO_EVENTS);
    StoreU16(p + kMacroEventCountOffset, static_cast<uint16_t>(count));
    for (size_t j = 0; j < count; ++j) {
        uint8_t* e = p + kMacroEventsOffset + kMacroEventSize * j;
        StoreI32(e, record.events[j].delay);
        StoreU16(e + 4, record.events[j].keyCode);
        StoreU16(e + 6, record.events[j].action);
    }
}

} // namespace vexlo::macros
