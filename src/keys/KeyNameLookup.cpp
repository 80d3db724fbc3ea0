// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/KeyNameLookup.h"

#include "keys/KeyName.h"
#include "keys/KeyTables.h"
#include "settings/IniFile.h"

namespace vexlo::keys {

// Searches a key list for a display name by building each key's name in turn until one matches; a
// miss costs one KeyName call per list entry.
std::optional<KeyCode> FindTargetKeyByName(std::string_view name, const settings::Texts& texts)
{
    for (const NewKey& key : NewKeyList)
        if (settings::EqualNoCase(KeyName(key.code, texts), name))
            return key.code;
    return std::nullopt;
}

// Returns a table index, whereas FindTargetKeyByName returns a code.
std::optional<KeyIndex> FindMainKeyByName(std::string_view name, const settings::Texts& texts)
{
    for (const MainKey& key : MainKeyList)
        if (settings::EqualNoCase(KeyName(key.code, texts), name))
            return KeyIndexOf(key.code);
    return std::nullopt;
}

} // namespace vexlo::keys
