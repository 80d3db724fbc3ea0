#include "settings/AppPaths.h"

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
    const bool hasSkins = fs::is_directory(p.executableFolder / kSkinFolderName, ec);
    FillProgramFolder(p, hasSkins ? p.executableFolder : installedDataFolder);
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

} // namespace vexlo::settings
