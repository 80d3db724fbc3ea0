// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/FileProblems.h"

#include "settings/AtomicFile.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace vexlo::settings {

namespace fs = std::filesystem;

std::string_view FileErrorTextKey(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return textkey::FILE_ERROR_DISK_FULL;
    case EACCES:
    case EPERM:
        return textkey::FILE_ERROR_NO_PERMISSION;
    case EROFS:
        return textkey::FILE_ERROR_READ_ONLY;
    case EISDIR:
        return textkey::FILE_ERROR_FOLDER_IN_THE_WAY;
    case ENAMETOOLONG:
        return textkey::FILE_ERROR_NAME_TOO_LONG;
    default:
        return textkey::FILE_ERROR_OTHER;
    }
}

std::string DescribeFileError(const Texts& texts, const fs::path& file, int err)
{
    const std::string_view key = FileErrorTextKey(err);
    std::string sentence = FormatWithString(texts.GetText(key), file.string());
    if (key == textkey::FILE_ERROR_OTHER && err != 0) {
        // The system's words go inside the sentence's full stop.
        const std::string words = " (" + std::string(std::strerror(err)) + ")";
        if (!sentence.empty() && sentence.back() == '.')
            sentence.insert(sentence.size() - 1, words);
        else
            sentence += words;
    }
    return sentence;
}

std::string DescribeFileError(const Texts& texts, const fs::path& file, const std::error_code& error)
{
    return DescribeFileError(texts, file, error.value());
}

namespace {

fs::path DamagedName(const fs::path& file)
{
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = file.filename().string() + ".damaged-" + stamp;
    fs::path kept = file.parent_path() / base;
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(kept, ec)) && n < 1000; ++n)
        kept = file.parent_path() / (base + "-" + std::to_string(n));
    return kept;
}

} // namespace

StoredFileCheck KeepDamagedFile(
    const fs::path& file, const std::function<bool(std::string_view bytes)>& inFormat)
{
    StoredFileCheck check;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status))
        return check;
    std::string bytes;
    if (!ReadWholeFile(file, bytes, &check.error)) {
        check.state = StoredFileCheck::State::Unreadable;
        return check;
    }
    if (inFormat(bytes)) {
        check.state = StoredFileCheck::State::Usable;
        return check;
    }
    const fs::path kept = DamagedName(file);
    if (::rename(file.c_str(), kept.c_str()) != 0) {
        check.error = std::error_code(errno, std::generic_category());
        check.state = StoredFileCheck::State::NotSetAside;
        return check;
    }
    check.state = StoredFileCheck::State::SetAside;
    check.keptAs = kept;
    return check;
}

FileMessage DescribeStoredFileProblem(const Texts& texts, const StoredFileProblem& problem)
{
    switch (problem.check.state) {
    case StoredFileCheck::State::SetAside:
        return { textkey::FILE_DAMAGED_SET_ASIDE, problem.check.keptAs.string() };
    case StoredFileCheck::State::NotSetAside:
        return { textkey::FILE_DAMAGED_NOT_SET_ASIDE,
            DescribeFileError(texts, problem.file, problem.check.error) };
    case StoredFileCheck::State::Missing:
    case StoredFileCheck::State::Usable:
    case StoredFileCheck::State::Unreadable:
        break;
    }
    return { textkey::FILE_UNREADABLE_KEPT, DescribeFileError(texts, problem.file, problem.check.error) };
}

} // namespace vexlo::settings
