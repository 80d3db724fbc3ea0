// SPDX-License-Identifier: GPL-3.0-or-later

#include <algorithm>
#include <array>
#include <ostream>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/KeyboardReads.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "keys/KeyEntry.h"
#include "keys/KeyName.h"
#include "profiles/ConfigImage.h"
#include "profiles/ImageUpload.h"
#include "profiles/ProfileFile.h"
#include "session/ConfigSession.h"
#include "session/KeyTargets.h"
#include "session/TextConversion.h"
#include "settings/TextKeys.h"

namespace vexlo::cli {

namespace {

// Entries a key table uses: the keys, then the two banks of macro keys.
constexpr keys::KeyIndex kUsedEntries = keys::kFirstMacroKeyIndex + keys::kMacroKeyCount;

const std::array<OptionSpec, 1> kProfileOption { { { "--profile" } } };

// After Apply or reset: the edits are on the keyboard when PendingChanges is clear again.
int PendingResult(CliContext& cli)
{
    session::ConfigSession& session = cli.Session();
    // The flag is the only sign of success used here: once it is clear, the edits have arrived and
    // no error needs sorting out.
    if (!session.Context().PendingChanges())
        return kExitDone;
    // The keyboard failed a request, or the macros did not fit (both already said); else
    // the profile cache file could not be written, and Apply keeps the edit pending.
    if (cli.FailedExchanges() > 0 || cli.MessageShown(settings::textkey::EXTRA_MACRO_TOO_LONG))
        return kExitKeyboardFailed;
    return cli.Fail(kExitBadFile,
        "cannot write the profile cache file '" + session.Context().ProfileCachePath().string() + "'");
}

} // namespace

// Lists the keys that differ from the default, for the profile given or else for the active one.
// Arguments and the language file are checked before the keyboard is attached.
int RunKeys(CliContext& cli, std::span<const std::string> args)
{
    std::string error;
    const std::optional<CommandArgs> parsed = ParseCommandArgs(args, kProfileOption, &error);
    if (!parsed)
        return UsageError(cli, "keys", error);
    if (!parsed->positionals.empty())
        return UsageError(cli, "keys", "unexpected argument '" + parsed->positionals.front() + "'");
    std::optional<int> profile;
    if (const std::optional<std::string> value = parsed->Last("--profile")) {
        profile = ParseProfileNumber(*value);
        if (!profile)
            return UsageError(cli, "keys", "--profile takes 1, 2 or 3, not '" + *value + "'");
    }
    // Key names and targets are formed from the language texts, so the command stops here if that
    // file is not available.
    if (const int language = cli.RequireLanguageFile(); language != kExitDone)
        return language;
    if (const int attached = cli.Attach(); attached != kExitDone)
        return attached;
    // -1 only marks that no profile was given; ActiveProfile then replaces it before the key table
    // is read.
    int shown = profile.value_or(-1);
    if (!profile)
        if (const int read = cli.ActiveProfile(&shown); read != kExitDone)
            return read;
    keys::KeyTable table;
    if (const int read = ReadKeyTable(cli, shown, table); read != kExitDone)
        return read;
    // Macro names are read only when a key plays a macro.
    std::vector<macros::MacroRecord> macroList;
    const auto playsMacro = [](const keys::KeyEntry& entry) { return entry.kind == keys::KIND_MACRO; };
    // The search stops at kUsedEntries, like the loop below, so an entry past the used range
    // cannot cause a needless macro read.
    if (std::any_of(table.begin(), table.begin() + kUsedEntries, playsMacro))
        if (const int read = ReadMacros(cli, macroList); read != kExitDone)
            return read;

    JsonValue list = JsonValue::array();
    for (keys::KeyIndex index = 0; index < kUsedEntries; ++index) {
        const keys::KeyEntry& entry = table[std::size_t(index)];
        // Keys left at their default are omitted, so the printed indexes may have gaps.
        if (entry.kind == keys::KIND_DEFAULT)
            continue;
        const std::string name = session::KeyNameOfIndex(index, cli.Texts());
        const std::string target = session::FormatTarget(entry, cli.Texts());
        const std::string description = session::DescribeTarget(entry, macroList, cli.Texts());
        list.push_back({ { "key", name }, { "index", index }, { "target", target },
            { "kind", int(entry.kind) }, { "value", entry.value }, { "description", description } });
        if (!cli.Json()) {
            std::string line = name;
            // Pads the name to 16 columns but always leaves at least two spaces: a 5-byte name is
            // filled to 16, a 15-byte one to 17. The count is in bytes, not in displayed
            // characters.
            line.resize(std::max<std::size_t>(line.size() + 2, 16), ' ');
            line += target;
            // The text form adds the description for these three kinds only; the JSON carries it
            // for every listed key.
            const bool named = entry.kind == keys::KIND_MACRO || entry.kind == keys::KIND_MEDIA
                || entry.kind == keys::KIND_FUNCTION;
            if (named && !description.empty())
                line += "  (" + description + ")";
            cli.Out() << line << '\n';
        }
    }
    if (cli.Json())
        cli.PrintJson({ { "profile", shown + 1 }, { "keys", std::move(list) } });
    return kExitDone;
}

// Changes one key of the active profile: it reads that key map and the macros from the keyboard,
// edits them in a local image and uploads the result.
int RunAssign(CliContext& cli, std::span<const std::string> args)
{
    std::string error;
    const std::optional<CommandArgs> parsed = ParseCommandArgs(args, {}, &error);
    if (!parsed)
        return UsageError(cli, "assign", error);
    if (parsed->positionals.size() != 2)
        return UsageError(cli, "assign", "needs a KEY and a TARGET");
    if (const int language = cli.RequireLanguageFile(); language != kExitDone)
        return language;
    const std::string& keyName = parsed->positionals[0];
    const std::string& targetText = parsed->positionals[1];
    const std::optional<keys::KeyIndex> index = session::FindAssignableKey(keyName, cli.Texts());
    if (!index)
        return UsageError(
            cli, "assign", "no key is called '" + keyName + "'; KEY is a name as 'keys' prints it, or G1-G9");
    // A first parse without a macro list, made only to refuse a bad target before the keyboard is
    // touched. The parsed entry is thrown away, and the parse is repeated once the macros are
    // known.
    if (!session::ParseTarget(targetText, *index, std::nullopt, cli.Texts(), &error))
        return UsageError(cli, "assign", error);

    if (const int attached = cli.Attach(); attached != kExitDone)
        return attached;
    // The active profile's key map and the macros: what the upload writes back.
    int active = -1;
    if (const int read = cli.ActiveProfile(&active); read != kExitDone)
        return read;
    // Starts from an empty image and fills in just the active profile's table and the macros, so
    // the other profiles in it do not reflect the keyboard and must not be uploaded.
    profiles::ConfigImage image;
    profiles::CreateEmptyProfile(image);
    keys::KeyTable table;
    if (const int read = ReadKeyTable(cli, active, table); read != kExitDone)
        return read;
    if (const int read = ReadMacros(cli, image.macros); read != kExitDone)
        return read;
    // This time the macros read from the keyboard are supplied, so a target that names a macro can
    // be matched against them. It can therefore fail although the first parse passed.
    const std::optional<keys::KeyEntry> entry
        = session::ParseTarget(targetText, *index, image.macros, cli.Texts(), &error);
    if (!entry)
        return UsageError(cli, "assign", error);
    // The whole table goes in before the single entry; in the reverse order the table would
    // overwrite the edit.
    image.SetTable(active, table);
    image.SetEntry(active, *index, *entry);

    // Apply's upload, without the window's profile cache file.
    device::DeviceLink& link = cli.Link();
    // Only the active profile is named for the upload. No result means the macros do not fit the
    // capacity, and the command then ends before anything has been sent.
    const std::optional<profiles::ImageUpload> upload
        = profiles::EncodeImageUpload(image, { active }, link.MacroCapacity(), link.DefaultKeymap());
    if (!upload)
        return cli.Fail(kExitKeyboardFailed, cli.Text(settings::textkey::EXTRA_MACRO_TOO_LONG));
    const device::CommandStatus written = profiles::SendImageUpload(link, *upload);
    // An upload without macro names is still sent. The user gets a warning, but the exit code
    // depends only on whether the keyboard accepted the data.
    if (!upload->withNames)
        cli.Warn(cli.Text(settings::textkey::EXTRA_PROFILE_SPACE_TIGHT));
    return written == device::kCommandOk ? kExitDone : kExitKeyboardFailed;
}

// Walks the macros once and serves both forms: text lines are written as it goes, while the JSON
// list is collected and printed at the end.
int RunMacros(CliContext& cli, std::span<const std::string> args)
{
    if (const int usage = NoArguments(cli, "macros", args); usage != kExitDone)
        return usage;
    if (const int attached = cli.Attach(); attached != kExitDone)
        return attached;
    std::vector<macros::MacroRecord> macroList;
    if (const int read = ReadMacros(cli, macroList); read != kExitDone)
        return read;
    JsonValue list = JsonValue::array();
    for (const macros::MacroRecord& macro : macroList) {
        const std::string name = session::Utf16ToUtf8(macro.name);
        // The cast makes the repeat count print as a number even if its type is a character type.
        if (!cli.Json())
            cli.Out() << macro.id << '\t' << name << '\t' << Counted(macro.events.size(), "event", "events")
                      << "\trepeat " << int(macro.repeatCount) << '\n';
        // Each event on a line of its own: the key, press or release, and the pause after it.
        JsonValue actions = JsonValue::array();
        for (const macros::MacroEvent& event : macro.events) {
            const std::string key = keys::KeyName(event.keyCode, cli.Texts());
            // Any action other than a release is shown as a press.
            const char* action = event.action == macros::kActionRelease ? "release" : "press";
            actions.push_back({ { "key", key }, { "code", event.keyCode }, { "action", action },
                { "pause", event.delay } });
            if (!cli.Json())
                cli.Out() << '\t' << key << '\t' << action << '\t' << event.delay << " ms\n";
        }
        list.push_back({ { "id", macro.id }, { "name", name }, { "events", macro.events.size() },
            { "repeat", macro.repeatCount }, { "actions", std::move(actions) } });
    }
    if (cli.Json())
        cli.PrintJson({ { "macros", std::move(list) } });
    return kExitDone;
}

// Resets through the same session transfer object that restore uses. ReadForReset has to succeed
// first, otherwise the reset is not started.
int RunReset(CliContext& cli, std::span<const std::string> args)
{
    if (const int usage = NoArguments(cli, "reset", args); usage != kExitDone)
        return usage;
    if (const int attached = cli.Attach(); attached != kExitDone)
        return attached;
    if (const int read = cli.ReadForReset(); read != kExitDone)
        return read;
    // The reset button's question is answered Yes.
    cli.Session().Transfer().ResetProfileToDefault();
    // The reset call's own outcome is not looked at, so success is judged by whether changes are
    // still pending afterwards.
    return PendingResult(cli);
}

} // namespace vexlo::cli
