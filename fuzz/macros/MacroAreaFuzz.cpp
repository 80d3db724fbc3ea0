// SPDX-License-Identifier: GPL-3.0-or-later
// A macro area read from the keyboard is outside input: decoding must never read past the
// bytes given, and what it keeps must be within the limits and encode again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "../FuzzCheck.h"
#include "macros/MacroArea.h"

using namespace vexlo::macros;

namespace {

using vexlo::fuzz::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const DecodedMacroArea decoded = DecodeMacroArea(std::span<const uint8_t>(data, size), u"Macro ");
    Check(decoded.macros.size() <= static_cast<size_t>(MAX_MACROS));
    Check(decoded.dropped >= 0);
    for (const MacroRecord& m : decoded.macros) {
        Check(m.events.size() <= static_cast<size_t>(MAX_MACRO_EVENTS));
        Check(m.name.size() <= static_cast<size_t>(kMaxMacroNameChars));
        Check(m.id >= 1 && m.id <= MAX_MACROS);
    }

    const MacroAreaSizes sizes = MacroAreaSize(decoded.macros);
    if (sizes.withNames <= kMaxMacroAreaSize) {
        std::vector<uint8_t> area(sizes.withNames);
        Check(EncodeMacroArea(decoded.macros, area, true));
        const DecodedMacroArea again = DecodeMacroArea(area, u"Macro ");
        Check(again.dropped == 0);
        Check(again.macros.size() == decoded.macros.size());
    }
    return 0;
}
