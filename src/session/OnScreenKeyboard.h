// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Which on-screen keyboard program the key editor's on-screen keyboard button starts. The
// program is taken from the setting "OnScreenKeyboard" of section "PROFILES": a list of
// program names or absolute paths separated by ';' (default kDefaultOnScreenKeyboards); the
// first one found is started, without a shell and without arguments.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo::settings {
class FrameworkStore;
}

namespace vexlo::session {

inline constexpr const char* kOnScreenKeyboardEntry = "OnScreenKeyboard";
inline constexpr const char* kDefaultOnScreenKeyboards = "onboard;florence;matchbox-keyboard;kvkbd;xvkbd";

// The entries of a list: split at ';', blanks around each entry trimmed, empty entries left out.
std::vector<std::string> SplitProgramList(std::string_view list);

// The programs the setting names, in order (the default list when the entry is missing).
std::vector<std::string> OnScreenKeyboardCandidates(const settings::FrameworkStore& store);

// The first candidate that is an executable regular file: an absolute path as it is, a bare
// name looked up in the folders of searchPath (the PATH value, folders separated by ':';
// relative and empty folders are skipped so that the working folder is never searched).
// Names with a '/' that are not absolute are never taken. nullopt when none is found.
std::optional<std::filesystem::path> FindProgram(
    const std::vector<std::string>& candidates, std::string_view searchPath);

// FindProgram over the setting's candidates and the process's PATH.
std::optional<std::filesystem::path> FindOnScreenKeyboard(const settings::FrameworkStore& store);

} // namespace vexlo::session
