// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "device/Commands.h"
#include "lighting/LightingRecord.h"
#include "session/AutoProfileRules.h"
#include "session/IdleLights.h"
#include "settings/IniFile.h"

namespace vexlo::session::test {
namespace {

// Writes the rules section by hand, as a user editing the store file would.
void WriteRulesByHand(const settings::FrameworkStore& store, const std::vector<std::string>& lines,
    const std::string& fallback = "leave", bool enabled = true)
{
    store.WriteProfileString(kAutoProfileSection, "Enabled", enabled ? "1" : "0");
    store.WriteProfileString(kAutoProfileSection, "Fallback", fallback);
    store.WriteProfileInt(kAutoProfileSection, "RuleCount", int(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        store.WriteProfileString(
            kAutoProfileSection, "Rule" + std::string(number.size() < 2 ? "0" : "") + number, lines[i]);
    }
}

FocusedWindow Window(std::string appId, std::string executable = {}, std::string title = {})
{
    FocusedWindow w;
    w.appId = std::move(appId);
    w.executable = std::move(executable);
    w.title = std::move(title);
    return w;
}

TEST_F(SessionTest, RulesChooseTheFirstEnabledUsableMatchElseTheFallback)
{
    WriteRulesByHand(*store,
        {
            "class 2 on steam_app_730", // 0
            "exe 3 on blender", // 1
            "title-glob 1 on *YouTube*", // 2
            "title-regex 2 on ^Doom( Eternal)?$", // 3
            "class 3 off firefox", // 4: disabled
            "title-regex 3 on (unclosed", // 5: bad pattern
            "class 3 on firefox", // 6
        },
        "1");
    const AutoProfileRules rules = AutoProfileRules::Load(*store);
    FocusedWindow byInstance;
    byInstance.instance = "Steam_App_730";
    struct Case {
        const char* what;
        FocusedWindow window;
        AutoProfileChoice expected;
    };
    const Case cases[] = {
        { "class, exact", Window("steam_app_730"), { 0, 1 } },
        { "class from WM_CLASS instance, any case", byInstance, { 0, 1 } },
        { "class is matched whole", Window("steam_app_7300"), { -1, 0 } },
        { "executable, any case", Window("", "Blender"), { 1, 2 } },
        { "title glob, any case", Window("", "", "cats - youtube - Browser"), { 2, 0 } },
        { "title regex", Window("", "", "Doom Eternal"), { 3, 1 } },
        { "title regex keeps its case", Window("", "", "DOOM"), { -1, 0 } },
        { "order: the first matching rule wins", Window("steam_app_730", "blender"), { 0, 1 } },
        { "a disabled rule is passed over", Window("firefox"), { 6, 2 } },
        { "a bad pattern never matches", Window("", "", "(unclosed"), { -1, 0 } },
        { "no rule: fallback", Window("xterm", "xterm", "shell"), { -1, 0 } },
        { "empty window: fallback", FocusedWindow {}, { -1, 0 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules.Choose(c.window), c.expected) << c.what;

    WriteRulesByHand(*store, { "class 2 on game" }, "leave");
    EXPECT_EQ(
        AutoProfileRules::Load(*store).Choose(Window("editor")), (AutoProfileChoice { -1, kLeaveProfile }));
}

TEST_F(SessionTest, RulesThatCannotBeReadAreNamedKeptAsWrittenAndNeverMatch)
{
    WriteRulesByHand(*store,
        { "class 2 on game", "window 2 on game", "class 4 on game", "class 2 maybe game",
            "title-regex 1 on [", "exe 1 on " },
        "7");
    AutoProfileRules rules = AutoProfileRules::Load(*store);
    const std::vector<std::string> problems = rules.Problems();
    ASSERT_EQ(problems.size(), 5u);
    EXPECT_NE(problems[0].find("Rule02: unknown match \"window\""), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("Rule03: profile must be 1, 2 or 3"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("Rule04: state must be on or off"), std::string::npos) << problems[2];
    EXPECT_NE(problems[3].find("Rule05: bad regular expression \"[\""), std::string::npos) << problems[3];
    EXPECT_NE(problems[4].find("Rule06: empty pattern"), std::string::npos) << problems[4];
    EXPECT_EQ(rules.Fallback(), kLeaveProfile) << "a fallback other than 1-3 leaves the profile";
    EXPECT_EQ(rules.Choose(Window("game")).rule, 0);

    // Editing keeps the unreadable lines as the user wrote them and drops stale entries.
    rules.SetAllEnabled(false);
    ASSERT_TRUE(rules.Remove(0));
    ASSERT_TRUE(rules.Save(*store));
    EXPECT_EQ(store->GetProfileString(kAutoProfileSection, "RuleCount"), "5");
    EXPECT_EQ(store->GetProfileString(kAutoProfileSection, "Rule01"), "window 2 on game");
    EXPECT_EQ(store->GetProfileString(kAutoProfileSection, "Rule04"), "title-regex 1 off [");
    EXPECT_EQ(store->GetProfileString(kAutoProfileSection, "Rule06", "<none>"), "<none>");

    std::string error;
    EXPECT_FALSE(rules.Add({ FocusMatch::TitleRegex, "(", 0, true }, &error));
    EXPECT_NE(error.find("bad regular expression"), std::string::npos);
    EXPECT_EQ(rules.Rules().size(), 5u);
}

TEST_F(SessionTest, RulesEditAndReloadInOrder)
{
    AutoProfileRules rules;
    std::string error;
    ASSERT_TRUE(rules.Add({ FocusMatch::AppClass, "a", 0, true }, &error));
    ASSERT_TRUE(rules.Add({ FocusMatch::TitleGlob, "b c *", 1, true }, &error));
    ASSERT_TRUE(rules.Add({ FocusMatch::Executable, "first", 2, true }, &error, 0));
    EXPECT_TRUE(rules.Move(2, -1));
    EXPECT_FALSE(rules.Move(0, -1));
    EXPECT_FALSE(rules.Move(2, +1));
    rules.SetFallback(2);
    rules.SetEnabled(true);
    ASSERT_TRUE(rules.Save(*store));

    const AutoProfileRules loaded = AutoProfileRules::Load(*store);
    ASSERT_EQ(loaded.Rules().size(), 3u);
    EXPECT_EQ(loaded.Rules()[0].rule.pattern, "first");
    EXPECT_EQ(loaded.Rules()[1].rule.pattern, "b c *");
    EXPECT_EQ(loaded.Rules()[1].rule.profile, 1);
    EXPECT_EQ(loaded.Rules()[2].rule.match, FocusMatch::AppClass);
    EXPECT_TRUE(loaded.Enabled());
    EXPECT_EQ(loaded.Fallback(), 2);
    EXPECT_TRUE(loaded.Problems().empty());
}

class AutoSwitchTest : public SessionTest {
protected:
    ConfigSession& Ready()
    {
        WriteRulesByHand(*store, { "class 2 on game", "class 1 on editor" }, "leave");
        ConfigSession& s = Synced();
        s.AutoProfile().ReloadRules();
        return s;
    }
};

TEST_F(AutoSwitchTest, AFocusChangeSwitchesWithOneWriteAndTheViewFollows)
{
    keyboard->SetActiveProfile(0);
    ConfigSession& s = Ready();
    EXPECT_EQ(s.AutoProfile().OnFocusChanged(Window("game")), AutoSwitchOutcome::Switched);
    EXPECT_EQ(keyboard->ActiveProfile(), 1);
    EXPECT_EQ(RequestsOf(device::CMD_SET_STATUS).size(), 1u);
    EXPECT_EQ(s.Switching().PressedProfileButton(), 1);
    EXPECT_TRUE(s.Switching().ProfileMenu()[3].checked);

    keyboard->ClearRequests();
    EXPECT_EQ(s.AutoProfile().OnFocusChanged(Window("game")), AutoSwitchOutcome::AlreadyActive);
    EXPECT_EQ(s.AutoProfile().OnFocusChanged(Window("terminal")), AutoSwitchOutcome::LeftAsIs);
    EXPECT_TRUE(RequestsOf(device::CMD_SET_STATUS).empty());
    EXPECT_TRUE(prompts.shown.empty());

    ASSERT_TRUE(s.AutoProfile().SetEnabled(false));
    EXPECT_EQ(s.AutoProfile().OnFocusChanged(Window("editor")), AutoSwitchOutcome::Off);
    EXPECT_EQ(keyboard->ActiveProfile(), 1);
    EXPECT_FALSE(AutoProfileRules::Load(*store).Enabled());
}

TEST_F(AutoSwitchTest, WhileTheLightsAreOutEverySwitchBringsTheNewProfileUpDarkAndEachGetsItsOwnBack)
{
    const std::uint8_t own[] = { 2, 4, 5 };
    for (int p = 0; p < 3; ++p) {
        const std::array<std::uint8_t, 1> byte { own[p] };
        ASSERT_TRUE(
            keyboard->SetParameters(lighting::ParamAddress(p, lighting::RecordOffset::Brightness), byte));
    }
    auto brightness = [&] {
        std::array<int, 3> bytes {};
        for (int p = 0; p < 3; ++p)
            bytes[p] = keyboard->LightingRecord(p).at(lighting::RecordOffset::Brightness);
        return bytes;
    };
    keyboard->SetActiveProfile(0);
    ConfigSession& s = Ready();
    IdleLights lights(link, IdleLightsStateFile(userData.folder));
    ASSERT_EQ(lights.GoDark(), IdleLightsResult::Done);

    // By focus: "game" is profile 2.
    EXPECT_EQ(s.AutoProfile().OnFocusChanged(Window("game")), AutoSwitchOutcome::Switched);
    EXPECT_EQ(keyboard->ActiveProfile(), 1);
    EXPECT_EQ(brightness(), (std::array { 0, 0, 5 }));
    // By the keyboard's own key (profile 3), followed by the session.
    keyboard->PressProfileKey();
    s.OnKeyboardProfileChanged();
    EXPECT_EQ(keyboard->ActiveProfile(), 2);
    EXPECT_EQ(brightness(), (std::array { 0, 0, 0 }));
    EXPECT_EQ(keyboard->WritesOutsideTransaction(), 0u);

    ASSERT_EQ(lights.Restore(), IdleLightsResult::Done);
    EXPECT_EQ(brightness(), (std::array { 2, 4, 5 }));
    // With the lights on a switch leaves every brightness alone.
    s.Switching().OnProfileButton(0);
    EXPECT_EQ(keyboard->ActiveProfile(), 0);
    EXPECT_EQ(brightness(), (std::array { 2, 4, 5 }));
}

TEST_F(AutoSwitchTest, RulesChangedOutsideTheWindowApplyFromTheNextFocusChange)
{
    keyboard->SetActiveProfile(0);
    ConfigSession& s = Ready();
    WriteRulesByHand(*store, { "exe 3 on tool" }, "leave");
    EXPECT_EQ(s.AutoProfile().OnFocusChanged(Window("", "tool")), AutoSwitchOutcome::Switched);
    EXPECT_EQ(keyboard->ActiveProfile(), 2);
    EXPECT_EQ(s.AutoProfile().Rules().Rules().size(), 1u);
}

TEST_F(AutoSwitchTest, ASwitchThatWouldAskIsSkippedWithoutAQuestion)
{
    struct Case {
        const char* what;
        std::function<void(ConfigSession&)> arrange;
        AutoSwitchOutcome expected;
    };
    const Case cases[] = {
        { "pending edits", [](ConfigSession& s) { s.Context().SetPendingChanges(true); },
            AutoSwitchOutcome::SkippedPendingEdits },
        { "key editor open", [](ConfigSession& s) { s.Context().SetKeyEditorOpen(true); },
            AutoSwitchOutcome::SkippedEditorOpen },
        { "profile manager open", [](ConfigSession& s) { s.Profiles().Open(); },
            AutoSwitchOutcome::SkippedManagerOpen },
        { "keyboard gone", [](ConfigSession& s) { s.Context().Link().SetKeyboardConnected(false); },
            AutoSwitchOutcome::NoKeyboard },
    };
    for (const Case& c : cases) {
        session.reset();
        keyboard->SetActiveProfile(0);
        ConfigSession& s = Ready();
        c.arrange(s);
        keyboard->ClearRequests();
        prompts.shown.clear();
        EXPECT_EQ(s.AutoProfile().OnFocusChanged(Window("game")), c.expected) << c.what;
        EXPECT_EQ(s.AutoProfile().Status().outcome, c.expected) << c.what;
        EXPECT_EQ(keyboard->ActiveProfile(), 0) << c.what;
        EXPECT_TRUE(RequestsOf(device::CMD_SET_STATUS).empty()) << c.what;
        EXPECT_TRUE(prompts.shown.empty()) << c.what;
        link.CommandDevice().Close();
    }
}

TEST_F(AutoSwitchTest, AFocusChangeInsideAQuestionIsSkippedNotNested)
{
    keyboard->SetActiveProfile(0);
    ConfigSession& s = Ready();
    s.Context().SetPendingChanges(true);
    std::optional<AutoSwitchOutcome> inside;
    prompts.whileAsking = [&] { inside = s.AutoProfile().OnFocusChanged(Window("editor")); };
    prompts.yesNoAnswers = { false };
    s.Switching().OnProfileMenuCommand(kProfileMenuProfileCommand + 2);
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(*inside, AutoSwitchOutcome::SkippedBusy);
    EXPECT_EQ(keyboard->ActiveProfile(), 2) << "the menu's switch went on as asked";
    EXPECT_EQ(RequestsOf(device::CMD_SET_STATUS).size(), 1u);
}

} // namespace
} // namespace vexlo::session::test
