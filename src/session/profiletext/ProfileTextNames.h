// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keys/KeyEntry.h"
#include "settings/Texts.h"

namespace vexlo::session {

// The names a profile text uses, read from the English language file once per document:
// entries by key name ("A", "G3"), macro events' and targets' keys by the names of the
// assignable target keys, lighting modes by their names. A name is used only where it reads
// back to the same thing; the document then gives a number instead.
class ProfileTextNames {
public:
    explicit ProfileTextNames(const std::filesystem::path& programFolder);

    const settings::Texts& Texts() const { return texts_; }

    std::optional<std::string> EntryName(keys::KeyIndex index) const;
    std::optional<keys::KeyIndex> FindEntry(std::string_view name) const;
    std::optional<std::string> TargetKeyName(keys::KeyCode code) const;
    std::optional<keys::KeyCode> FindTargetKey(std::string_view name) const;
    // An assignment target in the words of `vexloctl assign` ("key:B", "macro:2:1"), plus
    // "program", "text" and "kind:N" for what those words cannot say. ReadTarget gives the
    // entry the words stand for at entry `index` (nullopt with *error set when none);
    // WriteTarget the words for an entry, "kind:N" when no others read back to its kind.
    // Besides a macro's repeat count ("macro:ID:REPEAT"), the entry's second field is that
    // of the key's cleared entry (0, or a macro key's preset code), as the keyboard reports.
    std::optional<keys::KeyEntry> ReadTarget(
        std::string_view target, keys::KeyIndex index, std::string* error) const;
    std::string WriteTarget(const keys::KeyEntry& entry, keys::KeyIndex index) const;
    // A user-mode colour's key: its button 0..104 (main keys) or 105 (Fn) by name.
    std::optional<std::string> ColourKeyName(int button) const;
    std::optional<int> FindColourKey(std::string_view name) const;
    // The name of a mode this program can set, "" for others.
    std::string ModeName(std::uint8_t code) const;
    std::optional<std::uint8_t> FindMode(std::string_view name) const;

private:
    struct Named {
        std::string name;
        int number = 0;
    };
    static std::optional<int> Find(const std::vector<Named>& list, std::string_view name);
    static std::optional<std::string> NameOf(const std::vector<Named>& list, int number);

    settings::Texts texts_;
    std::vector<Named> mainKeys_; // entry index by name, in the key buttons' order
    std::vector<Named> targetKeys_; // key code by name, in the target list's order
    std::vector<Named> modes_;
};

} // namespace vexlo::session
