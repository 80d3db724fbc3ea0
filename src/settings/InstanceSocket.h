// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>

namespace vexlo::settings {

// The name the running program's single-instance socket is formed from.
inline constexpr const char* kInstanceName = "QX15M02B-1";

// "<runtime folder>/QX15M02B-1-<uid>": the running program's socket for this user. The
// runtime folder is $XDG_RUNTIME_DIR when it is a folder, else the temporary folder.
std::filesystem::path InstanceSocketPath();

// The running program's note of its focus source ("wlroots", "x11", ...), kept beside the
// socket for `vexloctl auto-profile status`: written at start (false when it cannot be),
// read as "" when there is none.
bool WriteFocusSourceNote(const std::string& source);
std::string ReadFocusSourceNote();

} // namespace vexlo::settings
