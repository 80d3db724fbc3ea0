// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>

namespace vexlo::settings {

struct AppPaths;

// The per-user data folder ($XDG_DATA_HOME/Taviro, default ~/.local/share/Taviro) and the
// paths inside it: "wskb.ini" and the user colour files "UserDengColor_<n>.userd".
struct UserDataFolder {
    std::filesystem::path folder;
    std::filesystem::path wskbIni;
    // "<folder>/UserDengColor_": a file-name prefix.
    std::string colourFilePrefix;

    // The user colour file of profile n (0..2): prefix + n + ".userd".
    std::filesystem::path ColourFile(int profile) const;

    static UserDataFolder At(const std::filesystem::path& folder);
    // From the environment: $XDG_DATA_HOME when absolute, else $HOME/.local/share.
    static UserDataFolder Default();
};

inline constexpr const char* kVendorFolderName = "Taviro";
inline constexpr const char* kWskbIniName = "wskb.ini";
inline constexpr int kUserColourFileCount = 3;
// In "wskb.ini": whether the lighting panel is on ("0" or "1", default "0").
inline constexpr const char* kKeyColourSection = "KEYCOLOR";
inline constexpr const char* kDengCheckKey = "DengCheck";

// Creates the folder when it does not exist and seeds it with three copies of the template
// colour file (empty files when the template is missing). An existing folder is left as it
// is, even when files in it are missing. Returns false when the folder or a copy could not
// be created; a copy is written atomically, so a failed one leaves no partial file.
bool EnsureUserDataFolder(const UserDataFolder& data, const AppPaths& paths);

// $XDG_CONFIG_HOME when absolute, else $HOME/.config (the home folder from the password
// database when HOME is unset).
std::filesystem::path ConfigHome();
// $XDG_DATA_HOME when absolute, else $HOME/.local/share.
std::filesystem::path DataHome();

} // namespace vexlo::settings
