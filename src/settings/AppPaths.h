// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vexlo::settings {

// Absolute paths fixed once at start from the executable's location. The program folder
// (skins, language files, help, the colour template) is the first of these that holds
// "Skins/": the executable's folder (a build tree), "../share/vexlo" beside it (an
// installation under any prefix), the data folder configured at build time; the last when
// none does.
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
    // The folders looked at for the program folder, in order, without repeats.
    std::vector<std::filesystem::path> searchedFolders;

    // The template user colour file: prefix + "3.userd".
    std::filesystem::path TemplateColourFile() const;

    // One line for standard error when a file of the program folder the program cannot do
    // without is missing: "vexlo: cannot read FILE (program folder looked for in A, B, C)".
    std::string MissingFileMessage(const std::filesystem::path& file) const;

    // Builds the paths for an executable; `installedDataFolder` is the last folder looked at.
    static AppPaths FromExecutable(
        const std::filesystem::path& executable, const std::filesystem::path& installedDataFolder);
    static AppPaths FromExecutable(const std::filesystem::path& executable);
    // Paths with a given program folder (the executable assumed inside it).
    static AppPaths ForProgramFolder(const std::filesystem::path& programFolder);
    // The running program's executable (/proc/self/exe), nullopt when it cannot be read.
    static std::optional<std::filesystem::path> RunningExecutable();
    // <install prefix>/share/vexlo as configured at build time.
    static std::filesystem::path InstalledDataFolder();
    // The candidates for the program folder of an executable in `executableFolder`, in the
    // order they are looked at, each once.
    static std::vector<std::filesystem::path> ProgramFolderCandidates(
        const std::filesystem::path& executableFolder, const std::filesystem::path& installedDataFolder);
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
// The installed data folder relative to the executable's folder (<prefix>/bin).
inline constexpr const char* kRelativeDataFolder = "../share/vexlo";

} // namespace vexlo::settings
