#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vexlo::settings {

// Absolute paths fixed once at start from the executable's location. The program folder
// (skins, language files, help, the colour template) is the executable's folder when it
// holds "Skins/", else the installed data folder (<prefix>/share/vexlo).
struct AppPaths {
    std::filesystem::path executableFile;
    std::filesystem::path executableFolder;
    std::string executableFileName;
    std::filesystem::path programFolder;
    std::filesystem::path helpFolder;
    std::filesystem::path skinFolder;
    std::filesystem::path mainSkinFile;
    std::filesystem::path profileSkinFile;
    std::filesystem::path compositeSkinFile;
    // "<program folder>/Skins/UserDengColor_": a file-name prefix, not a folder.
    std::string templateColourFilePrefix;
    // The sibling daemon, next to the executable.
    std::filesystem::path daemonFile;

    // The template user colour file: prefix + "3.userd".
    std::filesystem::path TemplateColourFile() const;

    // Builds the paths for an executable. `installedDataFolder` is used when the executable's
    // folder has no "Skins" folder.
    static AppPaths FromExecutable(
        const std::filesystem::path& executable, const std::filesystem::path& installedDataFolder);
    static AppPaths FromExecutable(const std::filesystem::path& executable);
    // Paths with a given program folder (the executable assumed inside it).
    static AppPaths ForProgramFolder(const std::filesystem::path& programFolder);
    // The running program's executable (/proc/self/exe), nullopt when it cannot be read.
    static std::optional<std::filesystem::path> RunningExecutable();
    // <install prefix>/share/vexlo as configured at build time.
    static std::filesystem::path InstalledDataFolder();
};

inline constexpr const char* kSkinFolderName = "Skins";
inline constexpr const char* kHelpFolderName = "Help";
inline constexpr const char* kMainSkinFileName = "Main.ini";
inline constexpr const char* kProfileSkinFileName = "Profile.ini";
inline constexpr const char* kCompositeSkinFileName = "Composite.ini";
inline constexpr const char* kColourFileStem = "UserDengColor_";
inline constexpr const char* kColourFileExtension = ".userd";
inline constexpr int kTemplateColourFileNumber = 3;
inline constexpr const char* kDaemonFileName = "harlux";

} // namespace vexlo::settings
