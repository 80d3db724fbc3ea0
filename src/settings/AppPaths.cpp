// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/AppPaths.h"

#include <algorithm>
#include <system_error>

#ifndef VEXLO_INSTALLED_DATA_DIR
#define VEXLO_INSTALLED_DATA_DIR "/usr/local/share/vexlo"
#endif

namespace vexlo::settings {

namespace fs = std::filesystem;

namespace {

void FillProgramFolder(AppPaths& p, const fs::path& programFolder)
{
    p.programFolder = programFolder;
    p.helpFolder = programFolder / kHelpFolderName;
    p.skinFolder = programFolder / kSkinFolderName;
    p.mainSkinFile = p.skinFolder / kMainSkinFileName;
    p.profileSkinFile = p.skinFolder / kProfileSkinFileName;
    p.compositeSkinFile = p.skinFolder / kCompositeSkinFileName;
    p.templateColourFilePrefix = (p.skinFolder / kColourFileStem).string();
}

} // namespace

fs::path AppPaths::TemplateColourFile() const
{
    return fs::path(
        templateColourFilePrefix + std::to_string(kTemplateColourFileNumber) + kColourFileExtension);
}

AppPaths AppPaths::FromExecutable(const fs::path& executable, const fs::path& installedDataFolder)
{
    AppPaths p;
    std::error_code ec;
    p.executableFile = fs::absolute(executable, ec);
    if (ec)
        p.executableFile = executable;
    p.executableFile = p.executableFile.lexically_normal();
    p.executableFolder = p.executableFile.parent_path();
    p.executableFileName = p.executableFile.filename().string();
    p.daemonFile = p.executableFolder / kDaemonFileName;
    p.searchedFolders = ProgramFolderCandidates(p.executableFolder, installedDataFolder);
    const auto found = std::find_if(p.searchedFolders.begin(), p.searchedFolders.end(),
        [&ec](const fs::path& folder) { return fs::is_directory(folder / kSkinFolderName, ec); });
    FillProgramFolder(p, found != p.searchedFolders.end() ? *found : p.searchedFolders.back());
    return p;
}

AppPaths AppPaths::FromExecutable(const fs::path& executable)
{
    return FromExecutable(executable, InstalledDataFolder());
}

AppPaths AppPaths::ForProgramFolder(const fs::path& programFolder)
{
    AppPaths p;
    std::error_code ec;
    fs::path folder = fs::absolute(programFolder, ec);
    if (ec)
        folder = programFolder;
    folder = folder.lexically_normal();
    if (folder.filename().empty())
        folder = folder.parent_path();
    p.executableFolder = folder;
    p.executableFileName = "vexlo";
    p.executableFile = folder / p.executableFileName;
    p.daemonFile = folder / kDaemonFileName;
    p.searchedFolders = { folder };
    FillProgramFolder(p, folder);
    return p;
}

std::optional<fs::path> AppPaths::RunningExecutable()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty())
        return std::nullopt;
    return exe;
}

fs::path AppPaths::InstalledDataFolder()
{
    return fs::path(VEXLO_INSTALLED_DATA_DIR);
}

std::vector<fs::path> AppPaths::ProgramFolderCandidates(
    const fs::path& executableFolder, const fs::path& installedDataFolder)
{
    std::vector<fs::path> folders;
    for (const fs::path& folder :
        { executableFolder, executableFolder / kRelativeDataFolder, installedDataFolder }) {
        fs::path normal = folder.lexically_normal();
        if (normal.has_parent_path() && normal.filename().empty())
            normal = normal.parent_path();
        if (std::find(folders.begin(), folders.end(), normal) == folders.end())
            folders.push_back(std::move(normal));
    }
    return folders;
}

std::string AppPaths::MissingFileMessage(const fs::path& file) const
{
    std::string line
        = executableFileName + ": cannot read " + file.string() + " (program folder looked for in ";
    for (size_t i = 0; i < searchedFolders.size(); ++i)
        line += (i ? ", " : "") + searchedFolders[i].string();
    return line + ")";
}

} // namespace vexlo::settings
