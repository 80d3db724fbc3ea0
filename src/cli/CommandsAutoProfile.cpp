// SPDX-License-Identifier: GPL-3.0-or-later

#include <array>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "session/AutoProfileRules.h"
#include "session/FocusReport.h"
#include "settings/GnomeExtension.h"
#include "settings/InstanceSocket.h"
#include "settings/SettingsStore.h"
#include "settings/TextKeys.h"

namespace vexlo::cli {

namespace {

constexpr std::string_view kCommand = "auto-profile";
constexpr int kHookTimeoutMs = 5000;
constexpr const char* kOffOption = "--off";
constexpr const char* kAtOption = "--at";
constexpr const char* kExeOption = "--exe";
constexpr const char* kTitleOption = "--title";
constexpr const char* kFocusOption = "--focus";

constexpr std::array<OptionSpec, 5> kOptions { {
    { kOffOption, false },
    { kAtOption, true },
    { kExeOption, true },
    { kTitleOption, true },
    { kFocusOption, true },
} };

std::string ProfileText(int profile)
{
    return profile < 0 ? std::string("leave") : std::to_string(profile + 1);
}

// A connection to the running program's instance socket; -1 with *failure when none answers.
int ConnectProgram(const std::string& path, std::string* failure)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        if (failure)
            *failure = "the socket path is too long: " + path;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (failure)
            *failure = std::strerror(errno);
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        if (failure)
            *failure = "no running vexlo answers on " + path + " (start it first)";
        return -1;
    }
    return fd;
}

// Sends the focus report to the running program and waits for its answer. Returns an
// empty text when the program took it, else why not.
std::string SendFocusReport(const std::filesystem::path& socketPath, const session::FocusedWindow& window)
{
    const std::string path = socketPath.string();
    std::string failure;
    const int fd = ConnectProgram(path, &failure);
    if (fd < 0)
        return failure;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    // A listener of another user (a name squatted in a shared folder) is not our program.
    ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid())
        return "the program on " + path + " belongs to another user";
    const std::vector<std::uint8_t> message = session::EncodeFocusReport(window);
    std::size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return "the running program closed the connection";
        sent += std::size_t(n);
    }
    pollfd wait { fd, POLLIN, 0 };
    char answer = 0;
    if (::poll(&wait, 1, kHookTimeoutMs) != 1 || ::recv(fd, &answer, 1, 0) != 1)
        return "the running program did not answer";
    return {};
}

int PrintRules(CliContext& cli, const session::AutoProfileRules& rules)
{
    if (cli.Json()) {
        JsonValue list = JsonValue::array();
        for (const session::StoredRule& r : rules.Rules()) {
            JsonValue rule { { "text", r.text } };
            if (r.error.empty()) {
                rule["match"] = std::string(session::FocusMatchName(r.rule.match));
                rule["profile"] = r.rule.profile + 1;
                rule["enabled"] = r.rule.enabled;
                rule["pattern"] = r.rule.pattern;
            } else {
                rule["error"] = r.error;
            }
            list.push_back(std::move(rule));
        }
        const JsonValue document { { "enabled", rules.Enabled() },
            { "fallback", ProfileText(rules.Fallback()) }, { "rules", std::move(list) } };
        cli.Out() << JsonLine(document) << '\n';
        return kExitDone;
    }
    cli.Out() << "automatic switching: " << (rules.Enabled() ? "on" : "off") << '\n'
              << "fallback: " << ProfileText(rules.Fallback()) << '\n';
    int n = 0;
    for (const session::StoredRule& r : rules.Rules()) {
        cli.Out() << ++n << ": " << r.text;
        if (!r.error.empty())
            cli.Out() << "  (not used: " << r.error << ")";
        cli.Out() << '\n';
    }
    return kExitDone;
}

// Whether automatic switching is on, where the running program learns of focus changes, and
// which GNOME Shell extension is installed and whether GNOME's settings enable it.
int PrintStatus(CliContext& cli, const session::AutoProfileRules& rules)
{
    const std::filesystem::path socket = settings::InstanceSocketPath();
    const bool running = ProgramAnswers(socket);
    const std::string source = running ? settings::ReadFocusSourceNote() : std::string();
    const std::optional<settings::InstalledGnomeExtension> extension
        = settings::FindGnomeExtension(settings::kGnomeExtensionUuid);
    const settings::GnomeExtensionSetting setting = extension
        ? settings::GnomeExtensionEnabledSetting(
            settings::kGnomeExtensionUuid, settings::IsUserGnomeExtension(*extension))
        : settings::GnomeExtensionSetting::Unknown;
    if (cli.Json()) {
        JsonValue gnome(nullptr);
        if (extension)
            gnome = JsonValue { { "path", extension->folder.string() },
                { "shell_versions", extension->shellVersions },
                { "enabled",
                    setting == settings::GnomeExtensionSetting::Unknown
                        ? JsonValue(nullptr)
                        : JsonValue(setting == settings::GnomeExtensionSetting::Enabled) } };
        const JsonValue document { { "enabled", rules.Enabled() }, { "running", running },
            { "focus_source", source.empty() ? JsonValue(nullptr) : JsonValue(source) },
            { "gnome_extension", gnome } };
        cli.Out() << JsonLine(document) << '\n';
        return kExitDone;
    }
    cli.Out() << "automatic switching: " << (rules.Enabled() ? "on" : "off") << '\n'
              << "focus source: "
              << (running ? (source.empty() ? std::string("unknown") : source)
                          : std::string("none (vexlo is not running)"))
              << '\n';
    cli.Out() << "GNOME Shell extension: ";
    if (!extension) {
        cli.Out() << "not installed\n";
        return kExitDone;
    }
    cli.Out() << "for GNOME Shell " << (extension->shellVersions.empty() ? "?" : extension->shellVersions)
              << " in " << extension->folder.string() << ", "
              << (setting == settings::GnomeExtensionSetting::Enabled ? std::string("enabled")
                         : setting == settings::GnomeExtensionSetting::NotEnabled
                         ? "not enabled (gnome-extensions enable "
                             + std::string(settings::kGnomeExtensionUuid) + ")"
                         : std::string("enabled or not: unknown (gsettings does not answer)"))
              << '\n';
    return kExitDone;
}

int Save(CliContext& cli, const session::AutoProfileRules& rules)
{
    if (!rules.Save(cli.Store()))
        return cli.Fail(kExitBadFile,
            cli.Text(settings::textkey::FILE_SETTINGS_NOT_WRITTEN,
                cli.FileError(cli.Store().StoreFile(), cli.Store().error())));
    return kExitDone;
}

int RunAdd(CliContext& cli, const CommandArgs& parsed, session::AutoProfileRules& rules)
{
    const std::vector<std::string>& words = parsed.positionals;
    if (words.size() != 4)
        return UsageError(cli, kCommand, "add needs MATCH PROFILE PATTERN");
    const auto match = session::ParseFocusMatch(words[1]);
    if (!match)
        return UsageError(
            cli, kCommand, "MATCH is class, exe, title-glob or title-regex, not '" + words[1] + "'");
    const auto profile = ParseProfileNumber(words[2]);
    if (!profile)
        return UsageError(cli, kCommand, "the profile is 1, 2 or 3, not '" + words[2] + "'");
    int position = -1;
    if (const auto at = parsed.Last(kAtOption)) {
        const auto number = ParseInt(*at, 1, int(rules.Rules().size()) + 1);
        if (!number)
            return UsageError(
                cli, kCommand, "--at is a rule number 1-" + std::to_string(rules.Rules().size() + 1));
        position = *number - 1;
    }
    const session::AutoProfileRule rule { *match, words[3], *profile, !parsed.Last(kOffOption) };
    std::string error;
    if (!rules.Add(rule, &error, position))
        return cli.Fail(kExitUsage, std::string(kCommand) + ": " + error);
    return Save(cli, rules);
}

int RunTest(CliContext& cli, const CommandArgs& parsed, const session::AutoProfileRules& rules)
{
    const std::vector<std::string>& words = parsed.positionals;
    if (words.size() < 2 || words.size() > 3)
        return UsageError(cli, kCommand, "test needs APP_ID and at most a TITLE");
    session::FocusedWindow window;
    window.appId = words[1];
    window.title = words.size() == 3 ? words[2] : parsed.Last(kTitleOption).value_or("");
    window.executable = parsed.Last(kExeOption).value_or("");
    // Bounded as the running program bounds what a desktop tells it.
    const session::AutoProfileChoice choice = rules.Choose(session::BoundFocusedWindow(std::move(window)));
    if (cli.Json()) {
        JsonValue document { { "rule", choice.rule + 1 }, { "profile", ProfileText(choice.profile) } };
        if (choice.rule >= 0)
            document["text"] = rules.Rules()[std::size_t(choice.rule)].text;
        document["enabled"] = rules.Enabled();
        cli.Out() << JsonLine(document) << '\n';
    } else if (choice.rule >= 0) {
        cli.Out() << "rule " << choice.rule + 1 << ": " << rules.Rules()[std::size_t(choice.rule)].text
                  << " -> profile " << choice.profile + 1 << '\n';
    } else {
        cli.Out() << "no rule matches -> fallback: " << ProfileText(choice.profile) << '\n';
    }
    if (!rules.Enabled())
        cli.Warn("automatic switching is off ('vexloctl auto-profile on' turns it on)");
    return kExitDone;
}

int RunFocus(CliContext& cli, const CommandArgs& parsed)
{
    if (!parsed.positionals.empty())
        return UsageError(cli, kCommand, "--focus takes no other arguments");
    session::FocusedWindow window;
    window.appId = *parsed.Last(kFocusOption);
    window.title = parsed.Last(kTitleOption).value_or("");
    window.executable = parsed.Last(kExeOption).value_or("");
    const std::string failure = SendFocusReport(settings::InstanceSocketPath(), window);
    if (!failure.empty())
        return cli.Fail(kExitKeyboardFailed, std::string(kCommand) + ": " + failure);
    return kExitDone;
}

} // namespace

bool ProgramAnswers(const std::filesystem::path& socketPath)
{
    const int fd = ConnectProgram(socketPath.string(), nullptr);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

int RunAutoProfile(CliContext& cli, std::span<const std::string> args)
{
    std::string error;
    const std::optional<CommandArgs> parsed = ParseCommandArgs(args, kOptions, &error);
    if (!parsed)
        return UsageError(cli, kCommand, error);
    if (parsed->Last(kFocusOption))
        return RunFocus(cli, *parsed);
    const std::vector<std::string>& words = parsed->positionals;
    if (words.empty())
        return UsageError(
            cli, kCommand, "needs list, status, add, remove, test, on, off, fallback or --focus");
    const std::string& action = words[0];
    session::AutoProfileRules rules = session::AutoProfileRules::Load(cli.Store());
    if (action == "list" && words.size() == 1)
        return PrintRules(cli, rules);
    if (action == "status" && words.size() == 1)
        return PrintStatus(cli, rules);
    if (action == "add")
        return RunAdd(cli, *parsed, rules);
    if (action == "test")
        return RunTest(cli, *parsed, rules);
    if (action == "remove" && words.size() == 2) {
        const auto number = ParseInt(words[1], 1, int(rules.Rules().size()));
        if (!number)
            return UsageError(cli, kCommand, "no rule '" + words[1] + "' (see 'vexloctl auto-profile list')");
        rules.Remove(*number - 1);
        return Save(cli, rules);
    }
    if ((action == "on" || action == "off") && words.size() == 1) {
        rules.SetEnabled(action == "on");
        return Save(cli, rules);
    }
    if (action == "fallback" && words.size() == 2) {
        const auto profile = ParseProfileNumber(words[1]);
        if (!profile && words[1] != "leave")
            return UsageError(cli, kCommand, "the fallback is 1, 2, 3 or leave, not '" + words[1] + "'");
        rules.SetFallback(profile.value_or(session::kLeaveProfile));
        return Save(cli, rules);
    }
    return UsageError(cli, kCommand, "unknown or incomplete action '" + action + "'");
}

} // namespace vexlo::cli
