// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "keys/KeyEntry.h"
#include "macros/MacroRecord.h"

namespace vexlo::cli {

class CliContext;

// What `keys` and `macros` show, read from the attached keyboard alone (no session, no
// profile cache file). Each returns kExitDone, or kExitKeyboardFailed when a read fails.

// The key table of profile 0..2: its key map decoded against the factory key map (read
// first, once per run).
int ReadKeyTable(CliContext& cli, int profile, keys::KeyTable& table);

// The macros of the keyboard's macro area: none when the area has no marker; unnamed ones
// are named with the language file's prefix and their number, as the window names them.
int ReadMacros(CliContext& cli, std::vector<macros::MacroRecord>& list);

// Writes the key maps and macros as the keyboard holds them into a profile file at `path`
// (after AttachForWholeImage), or nothing when a read fails. Returns kExitDone,
// kExitKeyboardFailed, or kExitBadFile (said with `what` naming the file) when the file
// cannot be written.
int ExportKeyboardTo(CliContext& cli, const std::filesystem::path& path, std::string_view what);

} // namespace vexlo::cli
