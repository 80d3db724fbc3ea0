// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>

#include "settings/AppPaths.h"
#include "settings/UserDataFolder.h"

namespace vexlo::profiles {

// Name of the cache file that mirrors the keyboard: "$Profile%d" formatted with 0, no
// extension. One file holds all three profiles.
inline constexpr const char* kProfileCacheName = "$Profile0";

// The cache file's path inside the user data folder. Creates and seeds the folder first when
// it is missing. The profile index is ignored: every index names the same file.
std::filesystem::path GetProfileCachePath(
    const settings::UserDataFolder& data, const settings::AppPaths& paths, int profileIndex);

} // namespace vexlo::profiles
