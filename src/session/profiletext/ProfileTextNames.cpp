// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/profiletext/ProfileTextNames.h"

#include <charconv>

#include "keys/KeyName.h"
#include "keys/KeyTables.h"
#include "lighting/KeyboardView.h"
#include "lighting/ModeTable.h"
#include "session/KeyTargets.h"
#include "session/profiletext/ProfileTextFields.h"
#include "settings/IniFile.h"
#include "settings/TextKeys.h"

namespace vexlo::session {

ProfileTextNames::ProfileTextNames(const std::filesystem::path& programFolder)
    : texts_(programFolder)
{
    for (const keys::MainKey& key : keys::MainKeyList)
        mainKeys_.push_back({ keys::KeyName(key.code, texts_), keys::KeyIndexOf(key.code) });
    for (const keys::NewKey& key : keys::NewKeyList)
        targetKeys_.push_back({ keys::KeyName(key.code, texts_), key.code });
    for (const int code : settings::kNamedModes)
        if (lighting::ModeInfoOf(std::uint8_t(code)).known)
            modes_.push_back({ texts_.GetModeText(code, 0), code });
}

std::optional<int> ProfileTextNames::Find(const std::vector<Named>& list, std::string_view name)
{
    for (const Named& named : list)
        if (settings::EqualNoCase(named.name, name))
            return named.number;
    return std::nullopt;
}

std::optional<std::string> ProfileTextNames::NameOf(const std::vector<Named>& list, int number)
{
    for (const Named& named : list) {
        if (named.number != number)
            continue;
        // The first of a name wins when reading, so only that one may be written by name.
        if (Find(list, named.name) != number)
            return std::nullopt;
        return named.name;
    }
    return std::nullopt;
}

std::optional<std::string> ProfileTextNames::EntryName(keys::KeyIndex index) const
{
    if (index >= keys::kFirstMacroKeyIndex && index < keys::kFirstMacroKeyIndex + keys::kMacroKeyCount)
        return KeyNameOfIndex(index, texts_);
    std::optional<std::string> name = NameOf(mainKeys_, index);
    // "G1".."G18" would read as a macro key.
    if (name && FindMacroKeyByName(*name))
        return std::nullopt;
    return name;
}

std::optional<keys::KeyIndex> ProfileTextNames::FindEntry(std::string_view name) const
{
    if (const std::optional<keys::KeyIndex> macroKey = FindMacroKeyByName(name))
        return macroKey;
    return Find(mainKeys_, name);
}

std::optional<std::string> ProfileTextNames::ColourKeyName(int button) const
{
    if (button == lighting::kFnButton)
        return std::string(profiletext::kFnKeyName);
    if (button < 0 || button >= int(mainKeys_.size())
        || Find(mainKeys_, mainKeys_[std::size_t(button)].name) != mainKeys_[std::size_t(button)].number)
        return std::nullopt;
    return mainKeys_[std::size_t(button)].name;
}

std::optional<int> ProfileTextNames::FindColourKey(std::string_view name) const
{
    if (settings::EqualNoCase(name, profiletext::kFnKeyName))
        return lighting::kFnButton;
    for (std::size_t button = 0; button < mainKeys_.size(); ++button)
        if (settings::EqualNoCase(mainKeys_[button].name, name))
            return int(button);
    return std::nullopt;
}

std::optional<std::string> ProfileTextNames::TargetKeyName(keys::KeyCode code) const
{
    return NameOf(targetKeys_, code);
}

std::optional<keys::KeyCode> ProfileTextNames::FindTargetKey(std::string_view name) const
{
    const std::optional<int> code = Find(targetKeys_, name);
    return code ? std::optional<keys::KeyCode>(keys::KeyCode(*code)) : std::nullopt;
}

std::optional<keys::KeyEntry> ProfileTextNames::ReadTarget(
    std::string_view target, keys::KeyIndex index, std::string* error) const
{
    constexpr std::string_view kKeyPrefix = "key:";
    constexpr std::string_view kKindPrefix = "kind:";
    keys::KeyEntry entry;
    if (target == "program" || target == "text") {
        entry.kind = target == "program" ? keys::KIND_PROGRAM : keys::KIND_TEXT;
        return entry;
    }
    if (target.starts_with(kKindPrefix)) {
        const std::string_view number = target.substr(kKindPrefix.size());
        unsigned kind = 0;
        const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), kind);
        if (ec != std::errc {} || end != number.data() + number.size() || number.empty() || kind > 0xFFFF) {
            *error = "kind takes a number 0-65535";
            return std::nullopt;
        }
        entry.kind = std::uint16_t(kind);
        return entry;
    }
    if (target.starts_with(kKeyPrefix)) {
        const std::string_view name = target.substr(kKeyPrefix.size());
        const std::optional<keys::KeyCode> code = FindTargetKey(name);
        if (!code) {
            *error = "no target key is called '" + std::string(name) + "'";
            return std::nullopt;
        }
        entry.kind = keys::KIND_KEY;
        entry.value = *code;
        return entry;
    }
    std::optional<keys::KeyEntry> parsed = ParseTarget(target, index, std::nullopt, texts_, error);
    if (!parsed)
        return std::nullopt;
    // Only a macro's repeat count is said in words; otherwise the field is what the keyboard
    // reports for the key: 0, or a macro key's preset code.
    const bool repeatSaid = parsed->kind == keys::KIND_MACRO && target.find(':') != target.rfind(':');
    if (!repeatSaid && index >= 0 && index < int(keys::kKeyTableEntries))
        parsed->aux = keys::ClearedKeyTable()[std::size_t(index)].aux;
    return parsed;
}

std::string ProfileTextNames::WriteTarget(const keys::KeyEntry& entry, keys::KeyIndex index) const
{
    std::string words = FormatTarget(entry, texts_);
    if (words.starts_with("key:")) {
        const std::optional<std::string> name = TargetKeyName(keys::KeyCode(entry.value));
        words = name && entry.value >= 0 && entry.value <= 0xFFFF ? "key:" + *name : std::string();
    }
    // Words that do not read back to the same kind (a macro id out of range, an unknown
    // kind) give way to the kind's number; the entry's fields then follow it.
    std::string error;
    const std::optional<keys::KeyEntry> read = ReadTarget(words, index, &error);
    if (!read || read->kind != entry.kind || (entry.kind == keys::KIND_KEY && read->value != entry.value))
        return "kind:" + std::to_string(entry.kind);
    return words;
}

std::string ProfileTextNames::ModeName(std::uint8_t code) const
{
    return NameOf(modes_, code).value_or(std::string {});
}

std::optional<std::uint8_t> ProfileTextNames::FindMode(std::string_view name) const
{
    const std::optional<int> code = Find(modes_, name);
    return code ? std::optional<std::uint8_t>(std::uint8_t(*code)) : std::nullopt;
}

} // namespace vexlo::session
