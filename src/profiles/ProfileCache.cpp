// SPDX-License-Identifier: GPL-3.0-or-later

#include "profiles/ProfileCache.h"

namespace vexlo::profiles {

std::filesystem::path GetProfileCachePath(
    const settings::UserDataFolder& data, const settings::AppPaths& paths, int /*profileIndex*/)
{
    settings::EnsureUserDataFolder(data, paths);
    return data.folder / kProfileCacheName;
}

} // namespace vexlo::profiles
