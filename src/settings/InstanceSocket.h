// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexlo::settings {

// The name the running program holds on the session bus (desktop scripts call it there).
inline constexpr const char* kSessionBusName = "io.github.vexlo.Vexlo";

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

// What the running program found of its desktop at start, for `vexloctl doctor`: whether a
// tray shows its icon and whether it holds its session bus name. Kept beside the socket;
// nullopt fields when there is no note.
struct DesktopNote {
    std::optional<bool> tray;
    std::optional<bool> busName;
};
bool WriteDesktopNote(bool tray, bool busName);
DesktopNote ReadDesktopNote();

} // namespace vexlo::settings
