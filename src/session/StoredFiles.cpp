// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/StoredFiles.h"

#include <cstdint>
#include <span>

#include "profiles/ProfileCache.h"
#include "profiles/ProfileFormat.h"
#include "settings/IniFile.h"

namespace vexlo::session {

namespace {

bool IsProfileFile(std::string_view bytes)
{
    const std::span<const uint8_t> contents(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return contents.size() >= profiles::kImageBlockSize && profiles::ProfileHeaderValid(contents);
}

} // namespace

std::vector<settings::StoredFileProblem> KeepDamagedStoredFiles(
    const std::filesystem::path& storeFile, const settings::UserDataFolder& data)
{
    std::vector<settings::StoredFileProblem> problems;
    const auto check = [&problems](const std::filesystem::path& file, bool (*inFormat)(std::string_view)) {
        const settings::StoredFileCheck found = settings::KeepDamagedFile(file, inFormat);
        if (found.state != settings::StoredFileCheck::State::Missing
            && found.state != settings::StoredFileCheck::State::Usable)
            problems.push_back({ file, found });
    };
    check(storeFile, settings::IniDocument::IsText);
    check(data.folder / profiles::kProfileCacheName, IsProfileFile);
    check(data.wskbIni, settings::IniDocument::IsText);
    for (int n = 0; n < settings::kUserColourFileCount; ++n)
        check(data.ColourFile(n), settings::IniDocument::IsText);
    return problems;
}

} // namespace vexlo::session
