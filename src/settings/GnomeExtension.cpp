// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/GnomeExtension.h"

#include "settings/UserDataFolder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <vector>

namespace vexlo::settings {

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> ExtensionFolders()
{
    std::vector<fs::path> folders { DataHome() / "gnome-shell/extensions" };
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(list, dir, ':');)
        if (fs::path(dir).is_absolute())
            folders.push_back(fs::path(dir) / "gnome-shell/extensions");
    return folders;
}

std::string ShellVersions(const fs::path& metadata)
{
    std::ifstream in(metadata);
    const std::string text { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    std::smatch list;
    if (!std::regex_search(text, list, std::regex(R"re("shell-version"\s*:\s*\[([^\]]*)\])re")))
        return {};
    std::vector<std::string> versions;
    const std::string items = list[1].str();
    const std::regex quoted(R"re("([^"]*)")re");
    for (auto it = std::sregex_iterator(items.begin(), items.end(), quoted); it != std::sregex_iterator();
         ++it)
        versions.push_back((*it)[1].str());
    if (versions.empty())
        return {};
    return versions.size() == 1 ? versions.front() : versions.front() + '-' + versions.back();
}

std::string CommandOutput(const char* command)
{
    std::string output;
    FILE* pipe = ::popen(command, "r");
    if (!pipe)
        return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    return ::pclose(pipe) == 0 ? output : std::string();
}

} // namespace

std::optional<InstalledGnomeExtension> FindGnomeExtension(std::string_view uuid)
{
    std::error_code ec;
    for (const fs::path& folder : ExtensionFolders()) {
        const fs::path extension = folder / uuid;
        if (fs::is_regular_file(extension / "metadata.json", ec))
            return InstalledGnomeExtension { extension, ShellVersions(extension / "metadata.json") };
    }
    return std::nullopt;
}

bool IsUserGnomeExtension(const InstalledGnomeExtension& extension)
{
    return extension.folder.parent_path() == ExtensionFolders().front();
}

GnomeExtensionSetting GnomeExtensionEnabledSetting(std::string_view uuid, bool userExtension)
{
    const std::string enabled = CommandOutput("gsettings get org.gnome.shell enabled-extensions 2>/dev/null");
    if (enabled.empty())
        return GnomeExtensionSetting::Unknown;
    const bool listed = enabled.find('\'' + std::string(uuid) + '\'') != std::string::npos;
    const bool userOff = userExtension
        && CommandOutput("gsettings get org.gnome.shell disable-user-extensions 2>/dev/null").rfind("true", 0)
            == 0;
    return listed && !userOff ? GnomeExtensionSetting::Enabled : GnomeExtensionSetting::NotEnabled;
}

} // namespace vexlo::settings
