// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the placement-value parser over arbitrary text, alone and through a skin document.
#include "settings/IniFile.h"
#include "settings/SkinValues.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vexlo::settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SkinRect rect;
    const int read = ParseSkinRect(text, rect);
    if (read < 0 || read > 4)
        std::abort();
    SkinRect again;
    if (ParseSkinRect(text, again) != read || !(again == rect))
        std::abort(); // parsing has no hidden state

    const IniDocument doc = IniDocument::Parse(text);
    if (const auto value = doc.Find(kButtonInfoSection, "CONTROL_OK")) {
        SkinRect fromFile;
        ParseSkinRect(*value, fromFile);
    }
    return 0;
}
