// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CliRunner.h"

#include <functional>

#include "cli/Json.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceState.h"
#include "lighting/ModeTable.h"
#include "macros/MacroArea.h"
#include "session/KeyTargets.h"
#include "session/SessionFixture.h"
#include "session/TextConversion.h"

namespace vexlo::cli::test {
namespace {

// A keyboard that differs from the factory's in every area the commands read: macros (one
// named outside ASCII), a key of profile 2 that plays a macro, swapped keys, its own
// lighting, profile 2 active.
std::shared_ptr<sim::SimKeyboard> FilledKeyboard()
{
    auto keyboard = sim::SimKeyboard::Create();
    std::vector<macros::MacroRecord> list(2);
    list[0].name = u"Gr\u00FC\u00DFe \u2713";
    list[0].id = 1;
    list[0].repeatCount = 3;
    list[0].events = { { 50, 0x023, macros::kActionPress }, { 120, 0x023, macros::kActionRelease } };
    list[1].name = u"Two";
    list[1].id = 2;
    list[1].events = { { 0, 0x01E, macros::kActionPress }, { 0, 0x01E, macros::kActionRelease } };
    std::vector<std::uint8_t> area(macros::MacroAreaSize(list).withNames);
    EXPECT_TRUE(macros::EncodeMacroArea(list, area, true));
    EXPECT_TRUE(keyboard->SetMacroArea(0, area));
    for (int profile = 0; profile < device::kProfileCount; ++profile) {
        std::vector<std::uint8_t> keymap = keyboard->Keymap(profile);
        std::swap(keymap[std::size_t(profile)], keymap[std::size_t(profile) + 3]);
        keyboard->SetKeymap(profile, keymap);
    }
    const std::array<std::uint8_t, 6> lighting { 6, 2, 1, 0, 0, 0x40 };
    keyboard->SetParameters(device::kLightingRecordSize, lighting);
    keyboard->SetActiveProfile(1);
    return keyboard;
}

// The window's way to the same result: the presence monitor's full attach handled by a
// session, then the operation on the session, against a keyboard in this process.
class WindowSink : public device::PresenceSink {
public:
    explicit WindowSink(session::ConfigSession& session)
        : session_(session)
    {
    }
    void ProfileSync() override { session_.OnProfileSync(); }
    void KeyboardRemoved() override { }
    void HideMain() override { }
    void ShowMain() override { }
    void StartTimer(int) override { }
    void SetTrayIcon(int) override { }
    void AskDefaultMatrix() override { }

private:
    session::ConfigSession& session_;
};

void AsTheWindow(const std::shared_ptr<sim::SimKeyboard>& keyboard, const std::filesystem::path& folder,
    const std::function<void(session::ConfigSession&)>& action)
{
    sim::SimHidBackend backend(keyboard);
    const settings::AppPaths paths
        = settings::AppPaths::ForProgramFolder(std::filesystem::path(VEXLOCTL_PATH).parent_path());
    const settings::Texts texts(paths.programFolder);
    const settings::FrameworkStore store(folder / "registry.ini", "Vexlo");
    session::test::ScriptedPrompts prompts;
    prompts.yesNoAnswers = { true, true };
    device::DeviceLink link(backend);
    session::ConfigSession session(session::SessionEnvironment {
        link, prompts, texts, store, settings::UserDataFolder::At(folder), paths });
    device::PresenceState presence;
    presence.SetAutoShowDone(true);
    WindowSink sink(session);
    device::PresenceMonitor monitor(link, presence, sink);
    ASSERT_TRUE(monitor.PresenceStep().has_value());
    ASSERT_TRUE(link.KeyboardConnected());
    action(session);
}

// The key editor's way to an assignment, then Apply.
void Assign(session::ConfigSession& s, std::string_view key, std::string_view target)
{
    const std::optional<keys::KeyIndex> index = session::FindAssignableKey(key, s.Context().Texts());
    ASSERT_TRUE(index.has_value());
    std::string error;
    const std::optional<keys::KeyEntry> entry
        = session::ParseTarget(target, *index, s.Context().Image().macros, s.Context().Texts(), &error);
    ASSERT_TRUE(entry.has_value()) << error;
    s.Transfer().StoreAssignment(s.Context().ActiveProfile(), *index, *entry);
    s.Transfer().ApplyChanges();
}

// Everything a command may change on the keyboard (the key colours aside: the window's
// attach re-sends them, a command does not).
std::vector<std::vector<std::uint8_t>> Memory(const sim::SimKeyboard& keyboard)
{
    return { keyboard.StatusBlock(), keyboard.ParameterArea(), keyboard.Keymap(0), keyboard.Keymap(1),
        keyboard.Keymap(2), keyboard.MacroArea() };
}

std::size_t RequestsIn(const RunResult& run)
{
    std::size_t count = 0;
    for (const std::string& line : run.ErrLines())
        count += line.starts_with("> ") ? 1 : 0;
    return count;
}

class CliLeanTest : public CliTest {
protected:
    void SetUp() override { ASSERT_TRUE(FilledKeyboard()->SaveState(state.string())); }

    std::shared_ptr<sim::SimKeyboard> KeyboardInStateFile()
    {
        auto keyboard = sim::SimKeyboard::Create();
        EXPECT_TRUE(keyboard->LoadState(state.string()));
        return keyboard;
    }
};

// Each command's requests, counted from its --trace, in the order run against one keyboard.
// The factory key map and each key map are 7 requests, the status block one, a lighting
// record or one write three (with CMD_BEGIN and CMD_END), the 64-byte macro area three (its
// header, then the area).
TEST_F(CliLeanTest, EachCommandSendsOnlyTheRequestsItNeeds)
{
    const std::string backup = (root / "backup.vxl").string();
    struct Case {
        std::vector<std::string> args;
        std::size_t requests;
    };
    const std::vector<Case> cases {
        { { "status" }, 1 },
        { { "profile" }, 1 },
        { { "dump", "status" }, 1 },
        { { "lighting" }, 1 + 3 },
        { { "lighting", "--profile", "3" }, 3 },
        { { "lighting", "--brightness", "3" }, 1 + 3 + 3 },
        { { "lighting", "--brightness", "3" }, 1 + 3 }, // the same value writes nothing
        { { "lighting", "--report-rate", "250" }, 1 + 3 },
        { { "lighting", "--profile", "1", "--choice", "blue" }, 1 + 2 + 3 }, // switch: read, write
        { { "profile", "2" }, 2 },
        { { "keys" }, 7 + 1 + 7 },
        { { "keys", "--profile", "1" }, 7 + 7 },
        { { "macros" }, 3 },
        { { "backup", backup }, 7 + 1 + 3 * 7 + 3 },
        // The active key map and the macros read; both written back in one transaction.
        { { "assign", "A", "key:B" }, 1 + 7 + 7 + 3 + (1 + 2 + 7 + 1) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        // The copy of the keyboard kept before the first write is counted apart (SafetyCopy*).
        std::vector<std::string> args { "--trace", "--no-safety-copy" };
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult run = Sim(args);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(RequestsIn(run), c.requests) << run.err;
    }
}

TEST_F(CliLeanTest, LightingAndProfileChangesLeaveTheKeyboardAsTheWindowDoes)
{
    namespace LightingControlId = lighting::LightingControlId;
    struct Case {
        std::vector<std::string> args;
        std::function<void(session::ConfigSession&)> window;
    };
    const std::vector<Case> cases {
        { { "lighting", "--brightness", "3" },
            [](session::ConfigSession& s) {
                s.Lighting().OnSliderPosition(LightingControlId::BrightnessSlider, 3);
            } },
        { { "lighting", "--speed", "1" },
            [](session::ConfigSession& s) {
                s.Lighting().OnSliderPosition(LightingControlId::SpeedSlider, 1);
            } },
        { { "lighting", "--mode", "3", "--colour", "102030" },
            [](session::ConfigSession& s) {
                s.Lighting().OnModeSelected(s.Lighting().ModeTable().PositionOf(3));
                s.Lighting().OnColourChosen(lighting::MakeColour(0x10, 0x20, 0x30));
            } },
        { { "lighting", "--multicolour", "on", "--choice", "green", "--direction", "left", "--report-rate",
              "500" },
            [](session::ConfigSession& s) {
                s.Lighting().OnMulticolourToggled();
                s.Lighting().OnFourColourChosen(2);
                s.Lighting().OnDirectionClicked(lighting::kDirectionForward);
                s.Lighting().OnReportRateButton(1);
            } },
        { { "lighting", "--profile", "3", "--brightness", "1" },
            [](session::ConfigSession& s) {
                s.Switching().OnProfileButton(2);
                s.Lighting().OnSliderPosition(LightingControlId::BrightnessSlider, 1);
            } },
        { { "profile", "1" }, [](session::ConfigSession& s) { s.Switching().SelectProfile(0); } },
        { { "assign", "G1", "macro:2" }, [](session::ConfigSession& s) { Assign(s, "G1", "macro:2"); } },
        { { "assign", "Esc", "key:F1" }, [](session::ConfigSession& s) { Assign(s, "Esc", "key:F1"); } },
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        ASSERT_TRUE(FilledKeyboard()->SaveState(state.string()));
        const RunResult run = Sim(c.args);
        ASSERT_EQ(run.code, 0) << run.err;
        auto window = FilledKeyboard();
        AsTheWindow(window, root / ("window-" + std::to_string(i)), c.window);
        EXPECT_EQ(Memory(*KeyboardInStateFile()), Memory(*window));
        EXPECT_NE(Memory(*window), Memory(*FilledKeyboard())) << "the case changes nothing";
    }
}

TEST_F(CliLeanTest, KeysMacrosAndBackupShowWhatTheWindowReads)
{
    const std::filesystem::path cliBackup = root / "cli.vxl";
    ASSERT_EQ(Sim({ "assign", "G1", "macro:1" }).code, 0);
    ASSERT_EQ(Sim({ "backup", cliBackup.string() }).code, 0);
    const JsonValue keys = JsonValue::parse(Sim({ "--json", "keys" }).out);
    const JsonValue macroList = JsonValue::parse(Sim({ "--json", "macros" }).out);

    const std::filesystem::path windowBackup = root / "window.vxl";
    AsTheWindow(KeyboardInStateFile(), root / "window", [&](session::ConfigSession& s) {
        ASSERT_EQ(s.Transfer().Backup(windowBackup), session::BackupResult::Done);
        profiles::ConfigImage& image = s.Context().Image();
        std::lock_guard lock(image.CfgLock);
        JsonValue expectedKeys = JsonValue::array();
        const keys::KeyTable table = image.Table(1);
        for (keys::KeyIndex index = 0; index < keys::kFirstMacroKeyIndex + keys::kMacroKeyCount; ++index)
            if (table[std::size_t(index)].kind != keys::KIND_DEFAULT)
                expectedKeys.push_back(
                    { index, int(table[std::size_t(index)].kind), table[std::size_t(index)].value });
        JsonValue shownKeys = JsonValue::array();
        for (const JsonValue& key : keys["keys"])
            shownKeys.push_back({ key["index"], key["kind"], key["value"] });
        EXPECT_EQ(shownKeys, expectedKeys);
        EXPECT_EQ(keys["keys"].back()["description"], "Gr\u00FC\u00DFe \u2713");

        ASSERT_EQ(macroList["macros"].size(), image.macros.size());
        for (std::size_t i = 0; i < image.macros.size(); ++i) {
            EXPECT_EQ(macroList["macros"][i]["id"], image.macros[i].id);
            EXPECT_EQ(macroList["macros"][i]["name"], session::Utf16ToUtf8(image.macros[i].name));
            EXPECT_EQ(macroList["macros"][i]["events"], image.macros[i].events.size());
        }
    });
    EXPECT_EQ(ReadWholeFile(cliBackup), ReadWholeFile(windowBackup));
}

} // namespace
} // namespace vexlo::cli::test
