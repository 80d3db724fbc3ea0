// SPDX-License-Identifier: GPL-3.0-or-later

#include <fstream>

#include "cli/Commands.h"
#include "cli/Json.h"
#include "session/ConfigSession.h"
#include "session/SafetyCopies.h"
#include "session/profiletext/ProfileTextTransfer.h"

namespace vexlo::cli {

namespace {

int ListCopies(CliContext& cli, const std::string& keyboard)
{
    const std::vector<session::SafetyCopy> copies = cli.Safety().List(keyboard);
    if (cli.Json()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const session::SafetyCopy& copy : copies)
            list.push_back({ { "copy", copy.label }, { "date", copy.date }, { "file", copy.path.string() } });
        cli.PrintJson({ { "keyboard", keyboard }, { "copies", list } });
        return kExitDone;
    }
    cli.Out() << "keyboard " << keyboard << "\n";
    if (copies.empty())
        cli.Out() << "no copies kept yet: nothing was written to it by this program\n";
    for (const session::SafetyCopy& copy : copies)
        cli.Out() << copy.label << (copy.label.size() < 5 ? std::string(6 - copy.label.size(), ' ') : " ")
                  << copy.date << "  " << copy.path.string() << "\n";
    return kExitDone;
}

int RestoreCopy(CliContext& cli, const std::string& keyboard, const std::string& label)
{
    const std::optional<session::SafetyCopy> copy = cli.Safety().Find(keyboard, label);
    if (!copy)
        return cli.Fail(kExitBadFile,
            "no copy '" + label + "' is kept of keyboard " + keyboard + " (see 'vexloctl safety list')");
    if (const int language = cli.RequireLanguageFile(); language != kExitDone)
        return language;
    // Through the import: the whole document is checked before the keyboard is touched.
    session::ProfileTextError refused;
    std::optional<session::ProfileTextContent> content;
    {
        std::ifstream in(copy->path, std::ios::binary);
        const std::optional<std::string> text = in ? session::ReadProfileTextStream(in) : std::nullopt;
        if (!text)
            return cli.Fail(kExitBadFile, "cannot read '" + copy->path.string() + "'");
        content = session::ReadProfileText(*text, cli.ProgramFolder(), &refused);
    }
    if (!content)
        return cli.Fail(kExitBadFile, "'" + copy->path.string() + "' refused: " + refused.Describe());
    return ImportCheckedDocument(cli, *content, copy->path.string());
}

} // namespace

int RunSafety(CliContext& cli, std::span<const std::string> args)
{
    const bool list = args.size() == 1 && args[0] == "list";
    const bool restore = args.size() == 2 && args[0] == "restore";
    if (!list && !restore)
        return UsageError(cli, "safety", "needs 'list' or 'restore first|N'");
    if (const int attached = cli.Attach(); attached != kExitDone)
        return attached;
    const std::string keyboard = session::SafetyCopies::KeyboardName(cli.Link());
    if (keyboard.empty())
        return cli.Fail(kExitNoKeyboard, "the keyboard cannot be told apart from others: it has no name");
    return list ? ListCopies(cli, keyboard) : RestoreCopy(cli, keyboard, args[1]);
}

} // namespace vexlo::cli
