// SPDX-License-Identifier: GPL-3.0-or-later

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/KeyboardReads.h"
#include "profiles/KeyboardProfiles.h"
#include "profiles/ProfileFile.h"
#include "session/ConfigSession.h"
#include "session/TextConversion.h"
#include "session/profiletext/ProfileText.h"
#include "session/profiletext/ProfileTextTransfer.h"
#include "settings/AtomicFile.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

namespace vexlo::cli {

namespace {

constexpr std::string_view kStandardStream = "-";
constexpr std::string_view kJsonFormat = "json";

const std::array<OptionSpec, 2> kExportOptions { { { "--format" }, { "--from" } } };
const std::array<OptionSpec, 1> kImportOptions { { { "--to" } } };

// A file of its own in the temporary folder, removed when it goes out of scope.
class TemporaryFile {
public:
    TemporaryFile()
    {
        std::string name = (std::filesystem::temp_directory_path() / "vexloctl-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd >= 0) {
            ::close(fd);
            path_ = name;
        }
    }
    ~TemporaryFile()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove(path_, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The key maps and macros of the keyboard as `backup` writes them, with the lighting of
// its three profiles.
int ReadKeyboard(CliContext& cli, session::ProfileTextContent& content)
{
    if (const int attached = cli.AttachForWholeImage(); attached != kExitDone)
        return attached;
    const TemporaryFile file;
    if (file.path().empty())
        return cli.Fail(kExitBadFile, "cannot make a temporary file");
    const int failedBefore = cli.FailedExchanges();
    if (const int written = ExportKeyboardTo(cli, file.path(), "a temporary file"); written != kExitDone)
        return written;
    std::lock_guard lock(content.image.CfgLock);
    content.image.ReleaseAll();
    if (profiles::LoadProfileFile(content.image, file.path()) != 1)
        return cli.Fail(kExitBadFile, "cannot read the keyboard's profiles back");
    session::ReadKeyboardLighting(cli.Link(), content);
    session::ReadUserModeColours(cli.Session().Context().UserData(), content);
    if (cli.FailedExchanges() > failedBefore)
        return kExitKeyboardFailed;
    return kExitDone;
}

int WriteOut(CliContext& cli, const std::string& target, const std::string& text)
{
    if (target == kStandardStream) {
        cli.Out() << text;
        return kExitDone;
    }
    std::error_code error;
    if (!settings::WriteFileAtomically(target, text, &error))
        return cli.Fail(kExitBadFile, cli.FileError(target, error));
    return kExitDone;
}

std::optional<std::string> ReadIn(const std::string& source)
{
    if (source == kStandardStream)
        return session::ReadProfileTextStream(std::cin);
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return std::nullopt;
    return session::ReadProfileTextStream(in);
}

// What export and import begin with: their options parsed and their one FILE ("-" for the
// standard stream). Null after a usage error, whose exit code is in *code.
struct TextCommand {
    CommandArgs parsed;
    std::string file;
};
std::optional<TextCommand> StartTextCommand(CliContext& cli, std::string_view command,
    std::span<const OptionSpec> options, std::span<const std::string> args, int* code)
{
    std::string error;
    std::optional<CommandArgs> parsed = ParseCommandArgs(args, options, &error);
    if (!parsed) {
        *code = UsageError(cli, command, error);
        return std::nullopt;
    }
    if (parsed->positionals.size() != 1 || parsed->positionals[0].empty()) {
        *code = UsageError(cli, command,
            "needs one FILE (- for standard " + std::string(command == "export" ? "output" : "input") + ")");
        return std::nullopt;
    }
    std::string file = parsed->positionals[0];
    return TextCommand { std::move(*parsed), std::move(file) };
}

} // namespace

int RunExport(CliContext& cli, std::span<const std::string> args)
{
    int code = kExitDone;
    const std::optional<TextCommand> command = StartTextCommand(cli, "export", kExportOptions, args, &code);
    if (!command)
        return code;
    const CommandArgs& parsed = command->parsed;
    const std::string& target = command->file;
    const std::optional<std::string> format = parsed.Last("--format");
    if (format != kJsonFormat)
        return UsageError(cli, "export", "needs --format json (the only text format)");
    if (const int language = cli.RequireLanguageFile(); language != kExitDone)
        return language;

    session::ProfileTextContent content;
    const std::optional<std::string> from = parsed.Last("--from");
    const int read = from ? CheckProfileFile(cli, *from, content.image) : ReadKeyboard(cli, content);
    if (read != kExitDone)
        return read;
    std::string text;
    {
        std::lock_guard lock(content.image.CfgLock);
        text = session::WriteProfileText(content, cli.ProgramFolder());
    }
    return WriteOut(cli, target, text);
}

int RunImport(CliContext& cli, std::span<const std::string> args)
{
    int code = kExitDone;
    const std::optional<TextCommand> command = StartTextCommand(cli, "import", kImportOptions, args, &code);
    if (!command)
        return code;
    const CommandArgs& parsed = command->parsed;
    const std::string& source = command->file;
    if (const int language = cli.RequireLanguageFile(); language != kExitDone)
        return language;

    // The whole document is checked before the keyboard (or the target file) is touched.
    const std::optional<std::string> text = ReadIn(source);
    if (!text)
        return cli.Fail(kExitBadFile, CannotRead(cli, source));
    session::ProfileTextError refused;
    std::optional<session::ProfileTextContent> content
        = session::ReadProfileText(*text, cli.ProgramFolder(), &refused);
    if (!content)
        return cli.Fail(kExitBadFile, "'" + source + "' refused: " + refused.Describe());

    if (const std::optional<std::string> to = parsed.Last("--to")) {
        std::lock_guard lock(content->image.CfgLock);
        std::error_code error;
        if (profiles::SaveProfileFile(content->image, *to, &error) != 1)
            return cli.Fail(kExitBadFile, cli.FileError(*to, error));
        return kExitDone;
    }

    return ImportCheckedDocument(cli, *content, source);
}

int ImportCheckedDocument(CliContext& cli, session::ProfileTextContent& content, const std::string& source)
{
    // As restore: the document replaces the whole image.
    if (const int attached = cli.AttachForWholeImage(); attached != kExitDone)
        return attached;
    session::ProfileTextError refused;
    switch (cli.Session().TextTransfer().ImportContent(content, &refused)) {
    case session::TextImportResult::Done:
    case session::TextImportResult::Cancelled:
        return kExitDone;
    case session::TextImportResult::Refused:
        return cli.Fail(kExitBadFile, "'" + source + "' refused: " + refused.Describe());
    case session::TextImportResult::CacheNotWritten: // said with the cache's path and cause
    case session::TextImportResult::MacrosTooLong:
    case session::TextImportResult::KeyboardFailed:
    case session::TextImportResult::NotKept:
        break;
    }
    return kExitKeyboardFailed;
}

} // namespace vexlo::cli
