#include "keys/KeyNameLookup.h"

#include <algorithm>

#include "keys/KeyName.h"
#include "keys/KeyTables.h"

namespace vexlo::keys {

namespace {

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

} // namespace

std::optional<KeyCode> FindTargetKeyByName(std::string_view name, const settings::Texts& texts)
{
    for (const NewKey& key : NewKeyList)
        if (SameName(KeyName(key.code, texts), name))
            return key.code;
    return std::nullopt;
}

std::optional<KeyIndex> FindMainKeyByName(std::string_view name, const settings::Texts& texts)
{
    for (const MainKey& key : MainKeyList)
        if (SameName(KeyName(key.code, texts), name))
            return KeyIndexOf(key.code);
    return std::nullopt;
}

} // namespace vexlo::keys
