// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "lighting/UserColourFile.h"
#include "settings/IniFile.h"

namespace vexlo::session::test {
namespace {

using device::CMD_BEGIN;
using device::CMD_END;
using device::CMD_WRITE_KEY_COLOURS;

constexpr int kEsc = 1022; // colour slot 0
constexpr int kF1 = 1010; // colour slot 1
constexpr int kG1 = 1000;
constexpr int kFn = 1174;

const lighting::Colour kRed = lighting::MakeColour(255, 0, 0);
const lighting::Colour kGreen = lighting::MakeColour(0, 255, 0);
const lighting::Colour kBlue = lighting::MakeColour(0, 0, 255);

lighting::Colour KeyboardColour(sim::SimKeyboard& kb, int profile, int slot)
{
    const std::vector<std::uint8_t> page = kb.KeyColours(profile);
    const std::size_t at = std::size_t(slot) * 3;
    return lighting::MakeColour(page[at], page[at + 1], page[at + 2]);
}

class UserModeTest : public SessionTest {
protected:
    // Attached, panel on, the user mode chosen in the list and its first user mode loaded
    // (the attach itself recomputes the marks against the base colour).
    ConfigSession& InUserMode()
    {
        ConfigSession& s = Synced();
        s.OnLightingPanelSwitch();
        s.Lighting().OnModeSelected(s.Lighting().ModeTable().PositionOf(lighting::kUserMode));
        s.UserModes().OnUserModeSelected(0);
        keyboard->ClearRequests();
        return s;
    }
};

TEST_F(UserModeTest, ANeverPaintedModeLoadsRedWithEveryMarkSetAndFollowsTheBaseColour)
{
    ConfigSession& s = InUserMode();
    EXPECT_EQ(s.UserModes().View().userModeNames.size(), 10u);
    EXPECT_EQ(s.UserModes().View().userModeNames[0], "First");
    EXPECT_EQ(s.UserModes().View().userModeNames[9], "0");
    for (const KeyButtonView& b : s.Keys().All()) {
        if (b.colourSlot == lighting::kMacroKeySlot)
            continue; // the G keys are not loaded from the file
        EXPECT_TRUE(b.baseMark[0]) << b.controlId;
        EXPECT_EQ(b.overlayColour, kRed) << b.controlId;
        EXPECT_TRUE(b.overlayOn);
    }
    EXPECT_EQ(KeyboardColour(*keyboard, 0, 0), kRed); // written on attach

    s.UserModes().OnBaseColourChosen(kBlue);
    EXPECT_EQ(s.Keys().Button(kEsc)->overlayColour, kBlue);
    EXPECT_EQ(s.Keys().Button(kFn)->overlayColour, kBlue);
    EXPECT_EQ(KeyboardColour(*keyboard, 0, 0), kBlue);
    EXPECT_EQ(KeyboardColour(*keyboard, 0, lighting::kFnSlot), kBlue);
    const settings::IniFile file(userData.ColourFile(0));
    EXPECT_EQ(file.GetString("Mode0", "jcolor", ""), "0,0,255");
    EXPECT_EQ(file.GetString("Mode0", "0", ""), "0,0,255,1");
}

TEST_F(UserModeTest, ChoosingAModeWritesTheWholePageInEightTransfers)
{
    ConfigSession& s = InUserMode();
    s.Switching().OnProfileButton(1);
    s.OnLightingPanelSwitch();
    s.Lighting().OnModeSelected(s.Lighting().ModeTable().PositionOf(lighting::kUserMode));
    keyboard->ClearRequests();

    s.UserModes().OnUserModeSelected(3);

    const std::vector<Request> all = Requests();
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all.front().command, CMD_BEGIN);
    EXPECT_EQ(all.back().command, CMD_END);
    for (int k = 0; k < 8; ++k) {
        const Request& r = all[std::size_t(k) + 1];
        EXPECT_EQ(r.command, CMD_WRITE_KEY_COLOURS);
        EXPECT_EQ(r.length, 54);
        EXPECT_EQ(r.address, 512 + 54 * k);
    }
    EXPECT_EQ(settings::IniFile(userData.ColourFile(1)).GetString("PRESENTMODE", "mode", ""), "3");
    EXPECT_EQ(s.UserModes().View().userModeIndex, 3);
}

TEST_F(UserModeTest, PaintingWithToolZeroClearsTheMarkSoTheBaseColourSkipsTheKey)
{
    ConfigSession& s = InUserMode();
    s.UserModes().OnToolChosen(0);
    s.UserModes().OnPaintColourChosen(kGreen);
    EXPECT_EQ(s.OnKeyButtonClicked(kEsc), KeyClickResult::Painted);

    EXPECT_EQ(Requests(),
        (std::vector<Request> { { CMD_BEGIN, 0, 0, {} }, { CMD_WRITE_KEY_COLOURS, 3, 0, { 0, 255, 0 } },
            { CMD_END, 0, 0, {} } }));
    EXPECT_FALSE(s.Keys().Button(kEsc)->baseMark[0]);
    EXPECT_EQ(settings::IniFile(userData.ColourFile(0)).GetString("Mode0", "0", ""), "0,255,0,0");

    s.UserModes().OnBaseColourChosen(kBlue);
    EXPECT_EQ(KeyboardColour(*keyboard, 0, 0), kGreen);
    EXPECT_EQ(KeyboardColour(*keyboard, 0, 1), kBlue);
    EXPECT_EQ(s.Keys().Button(kEsc)->overlayColour, kGreen);
    EXPECT_EQ(s.Keys().Button(kF1)->overlayColour, kBlue);

    // Tool 1 paints the base colour and sets the mark again.
    s.UserModes().OnToolChosen(1);
    EXPECT_EQ(s.UserModes().View().tool1Image, "user2down.bmp");
    s.OnKeyButtonClicked(kEsc);
    EXPECT_TRUE(s.Keys().Button(kEsc)->baseMark[0]);
    EXPECT_EQ(KeyboardColour(*keyboard, 0, 0), kBlue);

    // The settings survive a reload of the mode from its file.
    s.UserModes().LoadUserMode(false);
    EXPECT_EQ(s.UserModes().PaintTool(), 1);
    EXPECT_EQ(s.UserModes().View().paintColour, kGreen);
}

TEST_F(UserModeTest, AProfileButtonLoadsThatProfilesUserModeAndWritesItsPage)
{
    ConfigSession& s = InUserMode();
    WriteFile(userData.ColourFile(2),
        "[PRESENTMODE]\nmode=4\n[MODENAME]\n4=Four\n[Mode4]\n0=1,2,3,0\njcolor=9,9,9\n");
    s.Switching().OnProfileButton(2);
    EXPECT_EQ(s.UserModes().View().userModeNames[4], "Four");
    EXPECT_EQ(s.UserModes().View().userModeIndex, 4);
    EXPECT_EQ(s.UserModes().View().baseColour, lighting::MakeColour(9, 9, 9));
    EXPECT_EQ(KeyboardColour(*keyboard, 2, 0), lighting::MakeColour(1, 2, 3));
    EXPECT_EQ(KeyboardColour(*keyboard, 2, 1), kRed);
    EXPECT_FALSE(s.Keys().Button(kEsc)->baseMark[2]);
    EXPECT_TRUE(s.Keys().Button(kF1)->baseMark[2]);
}

TEST_F(UserModeTest, ResetWithThePanelOnRestoresLightingAndTheUserColourFile)
{
    ConfigSession& s = InUserMode();
    s.UserModes().OnPaintColourChosen(kGreen);
    s.OnKeyButtonClicked(kEsc);
    prompts.yesNoAnswers.push_back(true);
    s.Transfer().ResetProfileToDefault();
    EXPECT_EQ(s.Lighting().State().mode, 1);
    EXPECT_EQ(keyboard->LightingRecord(0)[0], 1);
    EXPECT_EQ(settings::IniFile(userData.ColourFile(0)).GetString("Mode0", "0", "none"), "none");
    EXPECT_EQ(KeyboardColour(*keyboard, 0, 0), kRed);
}

TEST_F(UserModeTest, PreviewStepsPaintTheKeysOnlyWhileThePanelIsOn)
{
    ConfigSession& s = InUserMode();
    s.Lighting().OnModeSelected(s.Lighting().ModeTable().PositionOf(1));
    s.Lighting().PreviewTick();
    int lit = 0;
    for (const KeyButtonView& b : s.Keys().All())
        lit += b.overlayOn;
    EXPECT_GT(lit, 0);
    s.Lighting().SetLightingPanelOff();
    s.Lighting().PreviewTick();
    for (const KeyButtonView& b : s.Keys().All())
        EXPECT_FALSE(b.overlayOn);
}

TEST_F(UserModeTest, RenamingStoresTheTextEvenWhenEmpty)
{
    ConfigSession& s = InUserMode();
    s.UserModes().OnUserModeSelected(3);
    s.UserModes().OnUserModeRenamed("");
    const settings::IniDocument doc = settings::IniFile(userData.ColourFile(0)).Load();
    EXPECT_EQ(doc.Find("MODENAME", "3"), std::optional<std::string>(""));
    EXPECT_EQ(s.UserModes().View().userModeNames[3], "");
}

TEST_F(UserModeTest, ARenameTheFileDoesNotTakeLeavesTheListAsTheFileIsAndSaysWhy)
{
    ConfigSession& s = InUserMode();
    s.UserModes().OnUserModeSelected(1);
    const std::string stored = s.UserModes().View().userModeNames[1];
    s.UserModes().OnUserModeRenamed("two\nlines");
    EXPECT_EQ(s.UserModes().View().userModeNames[1], stored);
    EXPECT_EQ(
        lighting::UserColourFile(userData.ColourFile(s.Context().ShownProfile())).ReadModeName(1), stored);
    EXPECT_EQ(prompts.Messages(), (std::vector<std::string> { "USER_MODE_NAME_REFUSED" }));

    // A colour file that cannot be rewritten (a folder stands where it would be renamed to).
    const std::filesystem::path file = userData.ColourFile(s.Context().ShownProfile());
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    s.UserModes().OnUserModeRenamed("Evening");
    EXPECT_EQ(s.UserModes().View().userModeNames[1], stored);
    EXPECT_EQ(prompts.Messages().back(), "USER_MODE_NAME_NOT_SAVED");
}

TEST_F(SessionTest, AKeyClickPaintsEditsOrDoesNothingByPanelAndMode)
{
    ConfigSession& s = Synced(); // panel off
    EXPECT_EQ(s.OnKeyButtonClicked(kEsc), KeyClickResult::OpenEditor);
    EXPECT_EQ(s.OnKeyButtonClicked(kG1), KeyClickResult::OpenEditor);
    EXPECT_EQ(s.OnKeyButtonClicked(kFn), KeyClickResult::None);
    EXPECT_EQ(s.OnKeyButtonClicked(1016), KeyClickResult::None); // D1

    s.OnLightingPanelSwitch(); // mode 1, not the user mode
    keyboard->ClearRequests();
    EXPECT_EQ(s.OnKeyButtonClicked(kEsc), KeyClickResult::None);
    EXPECT_EQ(s.OnKeyButtonClicked(kFn), KeyClickResult::None);
    EXPECT_EQ(s.OnKeyButtonClicked(kG1), KeyClickResult::OpenEditor);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(SessionTest, AKeyboardWithoutTheUserModeSkipsEveryUserModeStep)
{
    const std::uint8_t modes[] = { 1, 2 };
    keyboard->SetModeList(modes);
    ConfigSession& s = Synced();
    EXPECT_FALSE(s.Context().OffersUserMode());
    EXPECT_TRUE(s.UserModes().View().userModeNames.empty());
    s.Switching().OnProfileButton(1);
    EXPECT_TRUE(RequestsOf(CMD_WRITE_KEY_COLOURS).empty());
}

} // namespace
} // namespace vexlo::session::test
