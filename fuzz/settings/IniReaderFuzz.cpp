// SPDX-License-Identifier: GPL-3.0-or-later
// Parses arbitrary bytes as an INI file, looks keys up, writes one and reads the file back.
#include "settings/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using vexlo::settings::CutToChars;
using vexlo::settings::IniDocument;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniDocument doc = IniDocument::Parse(bytes);

    for (const auto& section : doc.SectionNames())
        for (const auto& key : doc.KeyNames(section))
            if (!doc.Find(section, key))
                std::abort(); // a listed key must be found
    (void)doc.Find("TEXT", "MAIN_CAPTION");

    // Writing keeps the document readable and the value findable.
    const std::string value(bytes.substr(0, bytes.size() % 40));
    const bool set = doc.Set("Mode3", "tool", value);
    const std::string once = doc.Serialize();
    const IniDocument again = IniDocument::Parse(once);
    if (again.Serialize() != once)
        std::abort(); // a written file reads back to the same bytes
    if (set) {
        const auto found = again.Find("mode3", "TOOL");
        if (!found)
            std::abort();
        bool ascii = true;
        for (char c : value)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii && *found != value)
            std::abort(); // what was written reads back unchanged
    }
    (void)CutToChars(bytes, size % 300);
    return 0;
}
