// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/OnScreenKeyboard.h"

#include "settings/SettingsStore.h"

#include <cstdlib>
#include <unistd.h>

namespace vexlo::session {

namespace {

std::string_view Trimmed(std::string_view s)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    const std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

std::vector<std::string_view> Split(std::string_view list, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(separator, start), list.size());
        parts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool IsExecutableFile(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::vector<std::string> SplitProgramList(std::string_view list)
{
    std::vector<std::string> entries;
    for (const std::string_view part : Split(list, ';')) {
        const std::string_view entry = Trimmed(part);
        if (!entry.empty())
            entries.emplace_back(entry);
    }
    return entries;
}

std::vector<std::string> OnScreenKeyboardCandidates(const settings::FrameworkStore& store)
{
    return SplitProgramList(store.GetProfileString(
        settings::kProfilesSection, kOnScreenKeyboardEntry, kDefaultOnScreenKeyboards));
}

std::optional<std::filesystem::path> FindProgram(
    const std::vector<std::string>& candidates, std::string_view searchPath)
{
    for (const std::string& name : candidates) {
        const std::filesystem::path program(name);
        if (program.is_absolute()) {
            if (IsExecutableFile(program))
                return program;
            continue;
        }
        if (name.find('/') != std::string::npos)
            continue;
        for (const std::string_view folder : Split(searchPath, ':')) {
            const std::filesystem::path dir(folder);
            if (!dir.is_absolute())
                continue;
            if (IsExecutableFile(dir / program))
                return dir / program;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> FindOnScreenKeyboard(const settings::FrameworkStore& store)
{
    const char* path = std::getenv("PATH");
    return FindProgram(OnScreenKeyboardCandidates(store), path ? path : "");
}

} // namespace vexlo::session
