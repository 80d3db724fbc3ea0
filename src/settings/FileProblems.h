// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vexlo::settings {

class Texts;

// The language key of the sentence that names the cause of a failed read or write: a full
// disk (ENOSPC, EDQUOT), no permission (EACCES, EPERM), a read-only file system (EROFS), a
// folder where a file should be (EISDIR), too long a name (ENAMETOOLONG); any other errno
// gives the generic sentence. Each sentence has one "%s": the file's path.
std::string_view FileErrorTextKey(int err);

// The user's sentence for a failed read or write of `file`: the cause's text with the path;
// the generic sentence is followed by the system's own words for the errno.
std::string DescribeFileError(const Texts& texts, const std::filesystem::path& file, int err);
std::string DescribeFileError(
    const Texts& texts, const std::filesystem::path& file, const std::error_code& error);

// What was found when a stored file was checked before use.
struct StoredFileCheck {
    enum class State {
        Missing, // no file: the program starts from defaults and writes a new one
        Usable, // read whole and in its format
        SetAside, // not in its format: renamed to keptAs, the program starts from defaults
        Unreadable, // exists but cannot be read (error): left as it is, never replaced
        NotSetAside, // not in its format, and the rename failed (error): left as it is
    };
    State state = State::Missing;
    std::error_code error;
    std::filesystem::path keptAs;
};

// Reads `file` and asks `inFormat` whether its bytes are that file's format. A file that is
// not is renamed, in its folder, to "<name>.damaged-<YYYYMMDD-HHMMSS>" (a number added when
// that name is taken), so that nothing the program writes next replaces what the user had.
// Blocks for one read and one rename.
StoredFileCheck KeepDamagedFile(
    const std::filesystem::path& file, const std::function<bool(std::string_view bytes)>& inFormat);

// A stored file the check found damaged or unreadable, for the message that says so.
struct StoredFileProblem {
    std::filesystem::path file;
    StoredFileCheck check;
};

// The message that tells the user what the check found and did: its language key (one
// "%s") and the argument (the kept copy's path, or the sentence naming the cause).
struct FileMessage {
    std::string_view textKey;
    std::string argument;
};
FileMessage DescribeStoredFileProblem(const Texts& texts, const StoredFileProblem& problem);

} // namespace vexlo::settings
