// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "keys/KeyEntry.h"
#include "macros/MacroRecord.h"

namespace vexlo::settings {
class Texts;
}

namespace vexlo::session {

// Names of keys and assignment targets in the words of the command line and of profiles kept
// as text (JSON). Key names are the display names of the language file (what the window's
// tool tips show); the macro keys are "G1".."G9" (entries 256..264) and "G10".."G18" for the
// nine entries of the second bank that no window button edits. Names are matched without
// regard to case.

// The name of entry `index` of a key table: a key's display name, "G<n>" for a macro key.
std::string KeyNameOfIndex(keys::KeyIndex index, const settings::Texts& texts);

// The entry of a macro key's name ("G1".."G18"); nullopt for every other name.
std::optional<keys::KeyIndex> FindMacroKeyByName(std::string_view name);

// The entry a name stands for: one of the window's 105 key buttons or a macro key. nullopt
// when no such key is named so (Fn is not assignable and has no entry).
std::optional<keys::KeyIndex> FindAssignableKey(std::string_view name, const settings::Texts& texts);

// Reads a TARGET of `assign` into the entry to store for key `index`:
//   default | disabled | key:NAME | mouse:left|right|middle|wheel-up|wheel-down |
//   media:INDEX | function:INDEX | macro:ID[:REPEAT] | stop-macro
// "default" gives the entry of a freshly built table (the macro keys keep their codes).
// A macro id must be one of macroList when it is given (without it only the form is
// checked). nullopt with *error set (one line) otherwise.
std::optional<keys::KeyEntry> ParseTarget(std::string_view text, keys::KeyIndex index,
    std::optional<std::span<const macros::MacroRecord>> macroList, const settings::Texts& texts,
    std::string* error);

// An entry in the form ParseTarget reads ("key:B", "macro:2:3"); kinds that carry a text
// give "program" or "text", unknown kinds "kind:<n>".
std::string FormatTarget(const keys::KeyEntry& entry, const settings::Texts& texts);

// A readable description of the target: the key's, mouse function's, multimedia function's
// or keyboard function's name from the language file, or the macro's name; empty for kinds
// without one.
std::string DescribeTarget(const keys::KeyEntry& entry, std::span<const macros::MacroRecord> macroList,
    const settings::Texts& texts);

} // namespace vexlo::session
