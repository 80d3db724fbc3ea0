// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/KeyName.h"

#include "keys/KeyTables.h"
#include "settings/IniFile.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"

namespace vexlo::keys {

std::string KeyName(KeyCode code, const settings::Texts& texts, size_t capacity)
{
    if (capacity == 0)
        return {};
    std::string name;
    const std::string_view nameKey = NameKeyOf(code);
    if (!nameKey.empty())
        name = texts.GetText(nameKey);
    if (name.empty())
        name = settings::FormatWithInteger(texts.GetText(settings::textkey::UNKNOWN_KEY), code);
    return settings::CutToChars(name, capacity - 1);
}

} // namespace vexlo::keys
