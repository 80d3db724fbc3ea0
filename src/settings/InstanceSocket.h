#pragma once

#include <filesystem>

namespace vexlo::settings {

// The name the running program's single-instance socket is formed from.
inline constexpr const char* kInstanceName = "QX15M02B-1";

// "<runtime folder>/QX15M02B-1-<uid>": the running program's socket for this user. The
// runtime folder is $XDG_RUNTIME_DIR when it is a folder, else the temporary folder.
std::filesystem::path InstanceSocketPath();

} // namespace vexlo::settings
