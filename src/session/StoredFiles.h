// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <vector>

#include "settings/FileProblems.h"
#include "settings/UserDataFolder.h"

namespace vexlo::session {

// Checks the files the program keeps for the user before anything is written to them: the
// settings store (storeFile: the settings and the rule list), the profile cache, the
// lighting panel's file and the user colour files. A file that is not in its format (an INI
// file that is not text, a cache without a valid header) is kept aside as
// "<name>.damaged-<date>" (see settings::KeepDamagedFile); an unreadable one is left as it
// is (its writers then refuse to replace it). Returns what the user must be told, one entry
// per such file; empty when every file is usable or missing. Blocks for the reads.
std::vector<settings::StoredFileProblem> KeepDamagedStoredFiles(
    const std::filesystem::path& storeFile, const settings::UserDataFolder& data);

} // namespace vexlo::session
