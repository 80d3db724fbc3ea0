// SPDX-License-Identifier: GPL-3.0-or-later

#include "CliRunner.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vexlo::cli::test {
namespace {

TEST_F(CliTest, AutoProfileRulesAreAddedTestedListedAndRemoved)
{
    EXPECT_EQ(Run({ "auto-profile", "add", "class", "2", "steam_app_730" }).code, 0);
    EXPECT_EQ(Run({ "auto-profile", "add", "title-regex", "3", "^Doom( Eternal)?$" }).code, 0);
    EXPECT_EQ(Run({ "auto-profile", "add", "exe", "1", "blender", "--at", "1", "--off" }).code, 0);
    EXPECT_EQ(Run({ "auto-profile", "fallback", "1" }).code, 0);
    EXPECT_EQ(Run({ "auto-profile", "on" }).code, 0);

    RunResult list = Run({ "auto-profile", "list" });
    EXPECT_EQ(list.code, 0);
    EXPECT_EQ(list.out,
        "automatic switching: on\nfallback: 1\n1: exe 1 off blender\n2: class 2 on steam_app_730\n"
        "3: title-regex 3 on ^Doom( Eternal)?$\n");

    const RunResult regex = Run({ "auto-profile", "test", "some.app", "Doom Eternal" });
    EXPECT_EQ(regex.out, "rule 3: title-regex 3 on ^Doom( Eternal)?$ -> profile 3\n");
    const RunResult disabled = Run({ "auto-profile", "test", "x", "--exe", "blender" });
    EXPECT_EQ(disabled.out, "no rule matches -> fallback: 1\n");
    const RunResult json = Run({ "--json", "auto-profile", "test", "Steam_App_730" });
    EXPECT_EQ(
        json.out, "{\"rule\":2,\"profile\":\"2\",\"text\":\"class 2 on steam_app_730\",\"enabled\":true}\n");

    EXPECT_EQ(Run({ "auto-profile", "remove", "1" }).code, 0);
    EXPECT_EQ(Run({ "auto-profile", "remove", "3" }).code, 2);
    list = Run({ "auto-profile", "list" });
    EXPECT_NE(list.out.find("1: class 2 on steam_app_730\n2: title-regex"), std::string::npos) << list.out;
}

TEST_F(CliTest, AutoProfileRefusesBadRulesAndNamesHandEditedOnes)
{
    const RunResult bad = Run({ "auto-profile", "add", "title-regex", "1", "(unclosed" });
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("bad regular expression \"(unclosed\""), std::string::npos) << bad.err;
    EXPECT_EQ(Run({ "auto-profile", "add", "window", "1", "x" }).code, 2);
    EXPECT_EQ(Run({ "auto-profile", "add", "class", "4", "x" }).code, 2);

    std::filesystem::create_directories(root / "config" / "Taviro");
    std::ofstream(root / "config" / "Taviro" / "registry.ini")
        << "[Software\\Vexlo_Ombrix\\Vexlo\\AUTOPROFILE]\nEnabled=sz:1\nRuleCount=sz:2\n"
           "Rule01=sz:title-regex 2 on [\nRule02=sz:class 3 on game\n";
    const RunResult list = Run({ "auto-profile", "list" });
    EXPECT_EQ(list.code, 0);
    EXPECT_NE(list.out.find("1: title-regex 2 on [  (not used: bad regular expression"), std::string::npos)
        << list.out;
    EXPECT_EQ(Run({ "auto-profile", "test", "GAME" }).out, "rule 2: class 3 on game -> profile 3\n");
}

TEST_F(CliTest, AutoProfileFocusWithoutARunningProgramSaysSo)
{
    std::filesystem::create_directories(root / "run");
    const RunResult r
        = Run({ "auto-profile", "--focus", "game" }, { { "XDG_RUNTIME_DIR", (root / "run").string() } });
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no running vexlo answers"), std::string::npos) << r.err;
}

TEST_F(CliTest, AutoProfileStatusTellsTheRunningProgramsFocusSource)
{
    const std::filesystem::path run = root / "run";
    std::filesystem::create_directories(run);
    const std::filesystem::path share = root / "share";
    const std::map<std::string, std::string> env { { "XDG_RUNTIME_DIR", run.string() },
        { "XDG_DATA_DIRS", share.string() } };
    EXPECT_EQ(Run({ "auto-profile", "status" }, env).out,
        "automatic switching: off\nfocus source: none (vexlo is not running)\n"
        "GNOME Shell extension: not installed\n");

    // A program listening on the instance socket, with the note it writes at start.
    const std::string socketPath = (run / ("QX15M02B-1-" + std::to_string(::getuid()))).string();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    socketPath.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    std::ofstream(socketPath + ".focus") << "wlroots\n";
    EXPECT_EQ(Run({ "auto-profile", "on" }).code, 0);
    EXPECT_EQ(Run({ "auto-profile", "status" }, env).out,
        "automatic switching: on\nfocus source: wlroots\nGNOME Shell extension: not installed\n");
    EXPECT_EQ(Run({ "--json", "auto-profile", "status" }, env).out,
        "{\"enabled\":true,\"running\":true,\"focus_source\":\"wlroots\",\"gnome_extension\":null}\n");
    ::close(listener);

    // The extension form for GNOME Shell 45 and later, installed system-wide. Whether it is
    // enabled depends on GNOME's settings on this machine, so only the form and folder are
    // checked.
    const std::filesystem::path extension = share / "gnome-shell/extensions/vexlo-focus@vexlo.github.io";
    std::filesystem::create_directories(extension);
    std::ofstream(extension / "metadata.json") << R"({ "shell-version": ["45", "46", "47", "48", "49"] })";
    const std::string out = Run({ "auto-profile", "status" }, env).out;
    const std::string line = "GNOME Shell extension: for GNOME Shell 45-49 in " + extension.string() + ", ";
    EXPECT_NE(out.find(line), std::string::npos) << out;
}

} // namespace
} // namespace vexlo::cli::test
