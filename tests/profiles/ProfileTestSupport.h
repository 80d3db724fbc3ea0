// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "macros/MacroRecord.h"
#include "settings/TempDir.h"

namespace vexlo::profiles::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
using TempFolder = settings::test::TempDir;

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A macro with a name, id and count events whose fields all differ.
inline macros::MacroRecord SampleMacro(uint16_t id, int eventCount)
{
    macros::MacroRecord m;
    m.name = u"Macro \u00e9" + std::u16string(1, static_cast<char16_t>(u'A' + id % 26));
    m.repeatCount = static_cast<uint8_t>(id * 7 + 1);
    m.id = id;
    for (int e = 0; e < eventCount; ++e)
        m.events.push_back(
            { (e * 37 + id) % 40001, static_cast<uint16_t>(0x10 + e % 0x50), static_cast<uint16_t>(e % 2) });
    return m;
}

} // namespace vexlo::profiles::testing
