// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/KeyTargets.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "keys/KeyName.h"
#include "keys/KeyNameLookup.h"
#include "keys/KeyTables.h"
#include "session/TextConversion.h"
#include "settings/Texts.h"

namespace vexlo::session {

namespace {

// Translates between key entries and the target texts of the command line, such as "mouse:left" or
// "macro:7:3", and between key indices and key names. ParseTarget reads a text into an entry and
// explains a failure through an optional error string. FormatTarget writes an entry back in the
// same notation, and DescribeTarget gives the name a person would read instead. Nothing here
// changes an image or a keyboard; callers get values back.
struct MouseTarget {
    std::string_view name;
    keys::KeyCode code;
};
// Used in both directions, by ParseTarget for the name and by MouseTargetOf for the code. The
// array is sized by kMouseCount, so a larger count without a new row would leave an entry with an
// empty name and code 0 that both searches could match. The error text in ParseTarget spells these
// names out again.
constexpr std::array<MouseTarget, keys::kMouseCount> kMouseTargets { {
    { "left", keys::kCodeMouseLeft },
    { "right", keys::kCodeMouseRight },
    { "middle", keys::kCodeMouseMiddle },
    { "wheel-up", keys::kCodeWheelUp },
    { "wheel-down", keys::kCodeWheelDown },
} };

// A whole decimal number within [low, high]; nullopt for anything else.
std::optional<int> ParseNumber(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end check is what rejects
    // "5x". Empty text, a leading space or plus sign and an overflowing number fail as well, while
    // leading zeros pass: "007" is 7.
    if (ec != std::errc {} || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// Null means that the code is no mouse function. The pointer refers to the constant table and
// stays valid.
const MouseTarget* MouseTargetOf(keys::KeyCode code)
{
    for (const MouseTarget& target : kMouseTargets)
        if (target.code == code)
            return &target;
    return nullptr;
}

// The result points into the caller's list and is valid only as long as that list is. Null when no
// macro has the id.
const macros::MacroRecord* MacroWithId(std::span<const macros::MacroRecord> list, int id)
{
    const auto found = std::find_if(list.begin(), list.end(), [id](const auto& m) { return m.id == id; });
    return found == list.end() ? nullptr : &*found;
}

// Lets ParseTarget report and return in one statement. A null error pointer drops the message.
std::optional<keys::KeyEntry> Fail(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
    return std::nullopt;
}

} // namespace

std::string KeyNameOfIndex(keys::KeyIndex index, const settings::Texts& texts)
{
    // Macro keys are named by position, counting from 1: index 256 is "G1". FindMacroKeyByName
    // reverses this.
    if (index >= keys::kFirstMacroKeyIndex && index < keys::kFirstMacroKeyIndex + keys::kMacroKeyCount)
        return "G" + std::to_string(index - keys::kFirstMacroKeyIndex + 1);
    return keys::KeyName(keys::KeyCodeOf(index), texts);
}

std::optional<keys::KeyIndex> FindMacroKeyByName(std::string_view name)
{
    // The length test comes first because name[1] is read below. It also leaves a plain "G" to the
    // main keys.
    if (name.size() < 2 || (name[0] != 'G' && name[0] != 'g'))
        return std::nullopt;
    const std::optional<int> n = ParseNumber(name.substr(1), 1, keys::kMacroKeyCount);
    // ParseNumber accepts leading zeros, so "G01" is refused here. "g5" gives 256 + 5 - 1 = 260.
    if (!n || name[1] == '0')
        return std::nullopt;
    return keys::kFirstMacroKeyIndex + *n - 1;
}

std::optional<keys::KeyIndex> FindAssignableKey(std::string_view name, const settings::Texts& texts)
{
    if (const std::optional<keys::KeyIndex> macroKey = FindMacroKeyByName(name))
        return macroKey;
    return keys::FindMainKeyByName(name, texts);
}

// Splits the text at its first colon and tries one kind after another. A kind with a missing or
// surplus argument matches no branch, so "default:" and a bare "key" end as unknown targets. Index
// matters for "default" alone, and the error string is left untouched on success.
std::optional<keys::KeyEntry> ParseTarget(std::string_view text, keys::KeyIndex index,
    std::optional<std::span<const macros::MacroRecord>> macroList, const settings::Texts& texts,
    std::string* error)
{
    const std::size_t colon = text.find(':');
    // Without a colon, find returns npos and substr takes the whole text. Later colons stay in
    // rest, where the macro form needs them.
    const std::string_view kind = text.substr(0, colon);
    const std::string_view rest
        = colon == std::string_view::npos ? std::string_view {} : text.substr(colon + 1);
    const bool hasArgument = colon != std::string_view::npos;

    keys::KeyEntry entry;
    if (kind == "default" && !hasArgument) {
        // The default comes from the cleared table, since it can depend on the key. An index
        // outside the table yields a blank entry.
        if (index >= 0 && index < int(keys::kKeyTableEntries))
            entry = keys::ClearedKeyTable()[std::size_t(index)];
        return entry;
    }
    if (kind == "disabled" && !hasArgument) {
        entry.kind = keys::KIND_DISABLED;
        return entry;
    }
    if (kind == "stop-macro" && !hasArgument) {
        entry.kind = keys::KIND_STOP_MACRO;
        return entry;
    }
    if (kind == "key" && hasArgument) {
        const std::optional<keys::KeyCode> code = keys::FindTargetKeyByName(rest, texts);
        if (!code)
            return Fail(error, "no target key is called '" + std::string(rest) + "'");
        entry.kind = keys::KIND_KEY;
        entry.value = *code;
        return entry;
    }
    if (kind == "mouse" && hasArgument) {
        for (const MouseTarget& target : kMouseTargets) {
            // Exact match, so upper case is refused.
            if (target.name == rest) {
                entry.kind = keys::KIND_KEY;
                entry.value = target.code;
                return entry;
            }
        }
        return Fail(error,
            "mouse takes left, right, middle, wheel-up or wheel-down, not '" + std::string(rest) + "'");
    }
    if (kind == "media" && hasArgument) {
        const std::optional<int> n = ParseNumber(rest, 0, keys::kMediaCount - 1);
        if (!n)
            return Fail(error, "media takes an index 0-" + std::to_string(keys::kMediaCount - 1));
        entry.kind = keys::KIND_MEDIA;
        entry.value = *n;
        return entry;
    }
    if (kind == "function" && hasArgument) {
        const std::optional<int> n = ParseNumber(rest, 0, keys::kFunctionCount - 1);
        if (!n)
            return Fail(error, "function takes an index 0-" + std::to_string(keys::kFunctionCount - 1));
        entry.kind = keys::KIND_FUNCTION;
        entry.value = *n;
        return entry;
    }
    if (kind == "macro" && hasArgument) {
        // Splits "7:3" into id 7 and repeat 3. A bare "7" keeps the minimum repeat count, while
        // "7:" fails because its empty count is no number.
        const std::size_t second = rest.find(':');
        const std::optional<int> id = ParseNumber(rest.substr(0, second), 1, macros::MAX_MACROS);
        std::optional<int> repeat = macros::kMinRepeatCount;
        if (second != std::string_view::npos)
            repeat = ParseNumber(rest.substr(second + 1), macros::kMinRepeatCount, macros::kMaxRepeatCount);
        if (!id || !repeat)
            return Fail(error, "macro takes ID[:REPEAT] with ID 1-100 and REPEAT 1-255");
        // An absent list skips this check; a list that is present but empty refuses every id.
        if (macroList && !MacroWithId(*macroList, *id))
            return Fail(error, "the keyboard has no macro with id " + std::to_string(*id));
        entry.kind = keys::KIND_MACRO;
        entry.value = *id;
        // The range check above keeps the count within 1..255, so the narrowing loses nothing.
        entry.aux = static_cast<uint16_t>(*repeat);
        return entry;
    }
    return Fail(error, "unknown target '" + std::string(text) + "' (see 'vexloctl assign --help')");
}

// Program, text and unknown kinds get a label that ParseTarget does not accept, so those results
// are for display and cannot be read back.
std::string FormatTarget(const keys::KeyEntry& entry, const settings::Texts& texts)
{
    switch (entry.kind) {
    case keys::KIND_DEFAULT:
        return "default";
    case keys::KIND_DISABLED:
        return "disabled";
    case keys::KIND_KEY:
        // Mouse functions share the key kind, so their codes have to be tried before the key name.
        if (const MouseTarget* mouse = MouseTargetOf(keys::KeyCode(entry.value)))
            return "mouse:" + std::string(mouse->name);
        return "key:" + keys::KeyName(keys::KeyCode(entry.value), texts);
    case keys::KIND_PROGRAM:
        return "program";
    case keys::KIND_MACRO:
        // A repeat count is 1..255; a macro key's entry read from the keyboard carries its
        // key code in the same field instead.
        if (entry.aux >= macros::kMinRepeatCount && entry.aux <= macros::kMaxRepeatCount)
            return "macro:" + std::to_string(entry.value) + ":" + std::to_string(entry.aux);
        return "macro:" + std::to_string(entry.value);
    case keys::KIND_STOP_MACRO:
        return "stop-macro";
    case keys::KIND_TEXT:
        return "text";
    case keys::KIND_MEDIA:
        return "media:" + std::to_string(entry.value);
    case keys::KIND_FUNCTION:
        return "function:" + std::to_string(entry.value);
    default:
        return "kind:" + std::to_string(entry.kind);
    }
}

// Gives the bare name without the kind. The result is empty for kinds that have no name here, for
// a macro missing from the list and for an index outside its list.
std::string DescribeTarget(
    const keys::KeyEntry& entry, std::span<const macros::MacroRecord> macroList, const settings::Texts& texts)
{
    switch (entry.kind) {
    case keys::KIND_KEY:
        // Searches MouseList and not kMouseTargets, because its rows carry the text key for the
        // translated name.
        for (const keys::MouseFunction& mouse : keys::MouseList)
            if (mouse.code == entry.value)
                return texts.GetText(mouse.nameKey);
        return keys::KeyName(keys::KeyCode(entry.value), texts);
    case keys::KIND_MACRO:
        if (const macros::MacroRecord* macro = MacroWithId(macroList, entry.value))
            return Utf16ToUtf8(macro->name);
        return {};
    case keys::KIND_MEDIA:
        // The value comes from the entry unchecked, so it is tested before it indexes the list;
        // the function case does the same.
        if (entry.value >= 0 && entry.value < keys::kMediaCount)
            return texts.GetText(keys::MediaList[std::size_t(entry.value)].nameKey);
        return {};
    case keys::KIND_FUNCTION:
        if (entry.value >= 0 && entry.value < keys::kFunctionCount)
            return texts.GetText(keys::FunctionList[std::size_t(entry.value)]);
        return {};
    default:
        return {};
    }
}

} // namespace vexlo::session
