// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/UserDataFolder.h"

#include "settings/AppPaths.h"
#include "settings/AtomicFile.h"

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace vexlo::settings {

namespace fs = std::filesystem;

namespace {

// Resolves per-user base folders from the environment and fills a new data folder with colour
// files. Default builds on DataHome, At derives the member paths from one folder, and
// EnsureUserDataFolder creates that folder and writes one file per profile.
fs::path HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return fs::path(pw->pw_dir);
    return fs::path("/tmp");
}

fs::path XdgFolder(const char* variable, const char* fallbackUnderHome)
{
    if (const char* value = std::getenv(variable); value && *value) {
        fs::path p(value);
        // A relative value would depend on the working directory, so it is ignored like an unset
        // one.
        if (p.is_absolute())
            return p;
    }
    return HomeFolder() / fallbackUnderHome;
}

} // namespace

fs::path ConfigHome()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

fs::path DataHome()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

fs::path UserDataFolder::ColourFile(int profile) const
{
    return fs::path(colourFilePrefix + std::to_string(profile) + kColourFileExtension);
}

UserDataFolder UserDataFolder::At(const fs::path& folder)
{
    UserDataFolder d;
    d.folder = folder;
    d.wskbIni = folder / kWskbIniName;
    // Kept as a string because ColourFile appends the profile number directly to the stem, without
    // a path separator.
    d.colourFilePrefix = (folder / kColourFileStem).string();
    return d;
}

UserDataFolder UserDataFolder::Default()
{
    return At(DataHome() / kVendorFolderName);
}

bool EnsureUserDataFolder(const UserDataFolder& data, const AppPaths& paths)
{
    std::error_code ec;
    // An existing folder is left untouched; colour files are written only when nothing exists at
    // this path.
    if (fs::exists(data.folder, ec))
        return fs::is_directory(data.folder, ec);
    // create_directories also returns false when the folder already exists, so only false together
    // with an error counts as failure.
    if (!fs::create_directories(data.folder, ec) && ec)
        return false;
    std::string templateText;
    if (!ReadWholeFile(paths.TemplateColourFile(), templateText))
        templateText.clear();
    bool ok = true;
    // The write stands before "&& ok", so one failed file does not stop the remaining ones.
    for (int n = 0; n < kUserColourFileCount; ++n)
        ok = WriteFileAtomically(data.ColourFile(n), templateText) && ok;
    return ok;
}

} // namespace vexlo::settings
