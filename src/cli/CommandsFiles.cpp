// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <ostream>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/KeyboardReads.h"
#include "profiles/ConfigImage.h"
#include "profiles/KeyboardProfiles.h"
#include "profiles/ProfileFile.h"
#include "session/ConfigSession.h"
#include "session/TextConversion.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

namespace vexlo::cli {

namespace {

// The one FILE argument of backup, restore and validate.
std::optional<std::filesystem::path> FileArgument(
    CliContext& cli, std::string_view command, std::span<const std::string> args, int* code)
{
    // On failure the usage error has already been printed and *code holds the exit code. On
    // success *code is left alone, so callers set it beforehand and look at it only when no path
    // comes back.
    std::string error;
    const std::optional<CommandArgs> parsed = ParseCommandArgs(args, {}, &error);
    if (!parsed) {
        *code = UsageError(cli, command, error);
        return std::nullopt;
    }
    // An empty argument, such as an unset shell variable in quotes, counts as one positional, so
    // it is refused explicitly.
    if (parsed->positionals.size() != 1 || parsed->positionals[0].empty()) {
        *code = UsageError(cli, command, "needs one FILE");
        return std::nullopt;
    }
    return std::filesystem::path(parsed->positionals[0]);
}

} // namespace

// Finds the cause of an earlier failed read by trying the file again, since the validation result
// carries no system error code.
std::string CannotRead(CliContext& cli, const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (!std::filesystem::exists(status))
        return "'" + file.string() + "' does not exist";
    // A directory can be opened read-only without an error, so its cause is set in advance and the
    // trial open is skipped.
    int err = EISDIR;
    if (!std::filesystem::is_directory(status)) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // If the open now succeeds, there is no errno to report and a general I/O error stands in
        // for the cause.
        err = fd < 0 ? errno : EIO;
        if (fd >= 0)
            ::close(fd);
    }
    return cli.FileError(file, std::error_code(err, std::generic_category()));
}

// Validates the file first and loads it afterwards, so the caller's image is untouched when
// validation fails. Any result other than kExitDone has already been explained to the user.
int CheckProfileFile(CliContext& cli, const std::filesystem::path& path, profiles::ConfigImage& loaded)
{
    // Records whether the validator gave a message of its own through the callback, so that the
    // general format error below is not added to it.
    bool said = false;
    const int valid = profiles::ValidateProfileFile(
        path, [&](std::string_view textKey, const std::filesystem::path& file) {
            said = true;
            cli.Warn(cli.Text(textKey, file.string()));
        });
    if (valid == profiles::kValidateCannotOpen)
        return cli.Fail(kExitBadFile, CannotRead(cli, path));
    if (valid == profiles::kValidateOutOfMemory)
        return cli.Fail(kExitBadFile, "'" + path.string() + "' is too large to read");
    if (valid != 1) {
        if (said)
            return kExitBadFile;
        // The validator refused the file without saying why, so a missing file is told apart from
        // a malformed one here.
        std::error_code ec;
        if (!std::filesystem::exists(path, ec))
            return cli.Fail(kExitBadFile, CannotRead(cli, path));
        return cli.Fail(kExitBadFile, cli.Text(settings::textkey::PROFILE_FORMAT_ERROR, path.string()));
    }
    loaded.ReleaseAll();
    // Held until the function returns, so the image stays locked for the whole load.
    std::lock_guard lock(loaded.CfgLock);
    // This opens the file a second time, and it may have changed since validation, so the result
    // is checked again.
    if (profiles::LoadProfileFile(loaded, path) != 1)
        return cli.Fail(kExitBadFile, cli.Text(settings::textkey::PROFILE_FORMAT_ERROR, path.string()));
    return kExitDone;
}

int RunBackup(CliContext& cli, std::span<const std::string> args)
{
    int code = kExitDone;
    const std::optional<std::filesystem::path> path = FileArgument(cli, "backup", args, &code);
    if (!path)
        return code;
    // The key maps and macros as the keyboard holds them, written whole into the file, or
    // nothing written when a read fails.
    if (const int attached = cli.AttachForWholeImage(); attached != kExitDone)
        return attached;
    return ExportKeyboardTo(cli, *path, "'" + path->string() + "'");
}

int RunRestore(CliContext& cli, std::span<const std::string> args)
{
    int code = kExitDone;
    const std::optional<std::filesystem::path> path = FileArgument(cli, "restore", args, &code);
    if (!path)
        return code;
    // A bad file is found before the keyboard is touched at all.
    profiles::ConfigImage loaded;
    if (const int checked = CheckProfileFile(cli, *path, loaded); checked != kExitDone)
        return checked;
    // The file replaces the whole image: only the factory key map (to encode it over) and the
    // status block (the macro capacity) are read.
    if (const int attached = cli.AttachForWholeImage(); attached != kExitDone)
        return attached;
    // BadFile gets the file exit code, and a cancelled restore ends like a finished one. The
    // outcomes that break out of the switch share the keyboard exit code, including the cache file
    // that could not be written.
    switch (cli.Session().Transfer().Restore(*path)) {
    case session::RestoreResult::Done:
    case session::RestoreResult::Cancelled:
        return kExitDone;
    case session::RestoreResult::BadFile:
        return kExitBadFile;
    case session::RestoreResult::CacheNotWritten: // said with the cache's path and cause
    case session::RestoreResult::MacrosTooLong:
    case session::RestoreResult::KeyboardFailed:
    case session::RestoreResult::NotKept:
        break;
    }
    return kExitKeyboardFailed;
}

// Works on the file alone and never opens the backend, so it can be used with no keyboard
// connected.
int RunValidate(CliContext& cli, std::span<const std::string> args)
{
    int code = kExitDone;
    const std::optional<std::filesystem::path> path = FileArgument(cli, "validate", args, &code);
    if (!path)
        return code;
    profiles::ConfigImage loaded;
    const int checked = CheckProfileFile(cli, *path, loaded);
    const bool valid = checked == kExitDone;
    // JSON is printed for a refused file too, with "valid" false and no "macros" count. The text
    // form prints a line only for a valid file, because CheckProfileFile has already told the user
    // about a bad one.
    if (cli.Json()) {
        JsonValue json { { "file", path->string() }, { "valid", valid } };
        if (valid)
            json["macros"] = loaded.macroCount();
        cli.PrintJson(json);
    } else if (valid) {
        cli.Out() << path->string() << ": valid, " << Counted(loaded.macroCount(), "macro", "macros") << '\n';
    }
    return checked;
}

} // namespace vexlo::cli
