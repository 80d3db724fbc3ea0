// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/CIniFile.h"

#include "settings/IniFile.h"

namespace vexlo::settings {

std::optional<std::string> CIniFile::Read(std::string_view section, std::string_view key) const
{
    std::string value = IniFile(file_).GetString(section, key, "", kValueBufferChars);
    if (value.empty())
        return std::nullopt;
    return value;
}

bool CIniFile::Write(std::string_view section, std::string_view key, std::string_view value) const
{
    return IniFile(file_).WriteString(section, key, value);
}

} // namespace vexlo::settings
