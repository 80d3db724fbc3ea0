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
        s.OnModeSelected(s.ModeTable().PositionOf(lighting::kUserMode));
        s.OnUserModeSelected(0);
        keyboard->ClearRequests();
        return s;
    }
};

TEST_F(UserModeTest, ANeverPaintedModeLoadsRedWithEveryMarkSetAndFollowsTheBaseColour)
{
    ConfigSession& s = InUserMode();
    EXPECT_EQ(s.Lighting().userModeNames.size(), 10u);
    EXPECT_EQ(s.Lighting().userModeNames[0], "First");
    EXPECT_EQ(s.Lighting().userModeNames[9], "0");
    for (const KeyButtonView& b : s.KeyButtons()) {
        if (b.colourSlot == lighting::kMacroKeySlot)
            continue; // the G keys are not loaded from the file
        EXPECT_TRUE(b.baseMark[0]) << b.controlId;
        EXPECT_EQ(b.overlayColour, kRed) << b.controlId;
        EXPECT_TRUE(b.overlayOn);
    }
    EXPECT_EQ(KeyboardColour(*keyboard, 0, 0), kRed); // written on attach

    s.OnBaseColourChosen(kBlue);
    EXPECT_EQ(s.KeyButton(kEsc)->overlayColour, kBlue);
    EXPECT_EQ(s.KeyButton(kFn)->overlayColour, kBlue);
    EXPECT_EQ(KeyboardColour(*keyboard, 0, 0), kBlue);
    EXPECT_EQ(KeyboardColour(*keyboard, 0, lighting::kFnSlot), kBlue);
    const settings::IniFile file(userData.ColourFile(0));
    EXPECT_EQ(file.GetString("Mode0", "jcolor", ""), "0,0,255");
    EXPECT_EQ(file.GetString("Mode0", "0", ""), "0,0,255,1");
}

TEST_F(UserModeTest, ChoosingAModeWritesTheWholePageInEightTransfers)
{
    ConfigSession& s = InUserMode();
    s.OnProfileButton(1);
    s.OnLightingPanelSwitch();
    s.OnModeSelected(s.ModeTable().PositionOf(lighting::kUserMode));
    keyboard->ClearRequests();

    s.OnUserModeSelected(3);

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
    EXPECT_EQ(s.Lighting().userModeIndex, 3);
}

TEST_F(UserModeTest, PaintingWithToolZeroClearsTheMarkSoTheBaseColourSkipsTheKey)
{
    ConfigSession& s = InUserMode();
    s.OnToolChosen(0);
    s.OnPaintColourChosen(kGreen);
    EXPECT_EQ(s.OnKeyButtonClicked(kEsc), KeyClickResult::Painted);

    EXPECT_EQ(Requests(),
        (std::vector<Request> { { CMD_BEGIN, 0, 0, {} }, { CMD_WRITE_KEY_COLOURS, 3, 0, { 0, 255, 0 } },
            { CMD_END, 0, 0, {} } }));
    EXPECT_FALSE(s.KeyButton(kEsc)->baseMark[0]);
    EXPECT_EQ(settings::IniFile(userData.ColourFile(0)).GetString("Mode0", "0", ""), "0,255,0,0");

    s.OnBaseColourChosen(kBlue);
    EXPECT_EQ(KeyboardColour(*keyboard, 0, 0), kGreen);
    EXPECT_EQ(KeyboardColour(*keyboard, 0, 1), kBlue);
    EXPECT_EQ(s.KeyButton(kEsc)->overlayColour, kGreen);
    EXPECT_EQ(s.KeyButton(kF1)->overlayColour, kBlue);

    // Tool 1 paints the base colour and sets the mark again.
    s.OnToolChosen(1);
    EXPECT_EQ(s.Lighting().tool1Image, "user2down.bmp");
    s.OnKeyButtonClicked(kEsc);
    EXPECT_TRUE(s.KeyButton(kEsc)->baseMark[0]);
    EXPECT_EQ(KeyboardColour(*keyboard, 0, 0), kBlue);

    // The settings survive a reload of the mode from its file.
    s.LoadUserMode(false);
    EXPECT_EQ(s.PaintTool(), 1);
    EXPECT_EQ(s.Lighting().paintColour, kGreen);
}

TEST_F(UserModeTest, AProfileButtonLoadsThatProfilesUserModeAndWritesItsPage)
{
    ConfigSession& s = InUserMode();
    WriteFile(userData.ColourFile(2),
        "[PRESENTMODE]\nmode=4\n[MODENAME]\n4=Four\n[Mode4]\n0=1,2,3,0\njcolor=9,9,9\n");
    s.OnProfileButton(2);
    EXPECT_EQ(s.Lighting().userModeNames[4], "Four");
    EXPECT_EQ(s.Lighting().userModeIndex, 4);
    EXPECT_EQ(s.Lighting().baseColour, lighting::MakeColour(9, 9, 9));
    EXPECT_EQ(KeyboardColour(*keyboard, 2, 0), lighting::MakeColour(1, 2, 3));
    EXPECT_EQ(KeyboardColour(*keyboard, 2, 1), kRed);
    EXPECT_FALSE(s.KeyButton(kEsc)->baseMark[2]);
    EXPECT_TRUE(s.KeyButton(kF1)->baseMark[2]);
}

TEST_F(UserModeTest, ResetWithThePanelOnRestoresLightingAndTheUserColourFile)
{
    ConfigSession& s = InUserMode();
    s.OnPaintColourChosen(kGreen);
    s.OnKeyButtonClicked(kEsc);
    prompts.yesNoAnswers.push_back(true);
    s.ResetProfileToDefault();
    EXPECT_EQ(s.LightingState().mode, 1);
    EXPECT_EQ(keyboard->LightingRecord(0)[0], 1);
    EXPECT_EQ(settings::IniFile(userData.ColourFile(0)).GetString("Mode0", "0", "none"), "none");
    EXPECT_EQ(KeyboardColour(*keyboard, 0, 0), kRed);
}

TEST_F(UserModeTest, PreviewStepsPaintTheKeysOnlyWhileThePanelIsOn)
{
    ConfigSession& s = InUserMode();
    s.OnModeSelected(s.ModeTable().PositionOf(1));
    s.PreviewTick();
    int lit = 0;
    for (const KeyButtonView& b : s.KeyButtons())
        lit += b.overlayOn;
    EXPECT_GT(lit, 0);
    s.SetLightingPanelOff();
    s.PreviewTick();
    for (const KeyButtonView& b : s.KeyButtons())
        EXPECT_FALSE(b.overlayOn);
}

TEST_F(UserModeTest, RenamingStoresTheTextEvenWhenEmpty)
{
    ConfigSession& s = InUserMode();
    s.OnUserModeSelected(3);
    s.OnUserModeRenamed("");
    const settings::IniDocument doc = settings::IniFile(userData.ColourFile(0)).Load();
    EXPECT_EQ(doc.Find("MODENAME", "3"), std::optional<std::string>(""));
    EXPECT_EQ(s.Lighting().userModeNames[3], "");
}

TEST_F(UserModeTest, ARenameTheFileDoesNotTakeLeavesTheListAsTheFileIsAndSaysWhy)
{
    ConfigSession& s = InUserMode();
    s.OnUserModeSelected(1);
    const std::string stored = s.Lighting().userModeNames[1];
    s.OnUserModeRenamed("two\nlines");
    EXPECT_EQ(s.Lighting().userModeNames[1], stored);
    EXPECT_EQ(lighting::UserColourFile(userData.ColourFile(s.ShownProfile())).ReadModeName(1), stored);
    EXPECT_EQ(prompts.Messages(), (std::vector<std::string> { "USER_MODE_NAME_REFUSED" }));

    // A colour file that cannot be rewritten (a folder stands where it would be renamed to).
    const std::filesystem::path file = userData.ColourFile(s.ShownProfile());
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    s.OnUserModeRenamed("Evening");
    EXPECT_EQ(s.Lighting().userModeNames[1], stored);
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
    EXPECT_FALSE(s.OffersUserMode());
    EXPECT_TRUE(s.Lighting().userModeNames.empty());
    s.OnProfileButton(1);
    EXPECT_TRUE(RequestsOf(CMD_WRITE_KEY_COLOURS).empty());
}

} // namespace
} // namespace vexlo::session::test
