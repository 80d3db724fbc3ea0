// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "device/KeyboardIds.h"
#include "session/FirmwareCheck.h"

namespace vexlo::session::test {
namespace {

std::string Stored(const settings::FrameworkStore& store, const char* name)
{
    return store.GetProfileString(settings::kProfilesSection, name, "<none>");
}

TEST_F(SessionTest, ManagerListsTheCacheFileOncePerProfileAndChecksTheActiveOne)
{
    // Set before the session syncs, so that the manager finds profile 2 active when it opens.
    keyboard->SetActiveProfile(2);
    ConfigSession& s = Synced();
    ProfileManager& m = s.Profiles();
    m.Open();
    ASSERT_EQ(m.Rows().size(), 3u);
    const std::string shown[] = { "First", "Second", "Third" };
    for (std::size_t i = 0; i < m.Rows().size(); ++i) {
        EXPECT_EQ(m.Rows()[i].shown, shown[i]);
        EXPECT_EQ(m.Rows()[i].name, "$Profile0");
        EXPECT_EQ(m.Rows()[i].folder, userData.folder.string() + "/");
    }
    EXPECT_FALSE(m.Rows()[0].checked);
    EXPECT_TRUE(m.Rows()[2].checked);
    EXPECT_FALSE(m.ApplyEnabled());

    // Checking a row clears the one checked before and makes the change one that can be applied.
    m.CheckRow(0);
    EXPECT_TRUE(m.ApplyEnabled());
    EXPECT_FALSE(m.Rows()[2].checked);
    // Ok() applies and closes: it switches the keyboard to the checked row's profile and stores
    // the list.
    m.Ok();
    EXPECT_FALSE(m.IsOpen());
    EXPECT_EQ(keyboard->ActiveProfile(), 0);
    EXPECT_EQ(Stored(*store, "PROFILE00"), "3");
    const std::string cacheFile = (userData.folder / "$Profile0").string() + ".vxl";
    EXPECT_EQ(Stored(*store, "PROFILE01"), cacheFile);
    EXPECT_EQ(Stored(*store, "PROFILE03"), cacheFile);
    EXPECT_EQ(Stored(*store, "PROFILE04"), "<none>");
    EXPECT_EQ(s.Switching().PressedProfileButton(), 0);
    // With profile 0 active it is the entry at index 2 that is checked, so positions in this menu
    // are not profile numbers.
    EXPECT_TRUE(s.Switching().ProfileMenu()[2].checked);
}

TEST_F(SessionTest, ManagerRowsCanBeAddedLoadedAndDeleted)
{
    ConfigSession& s = Synced();
    ProfileManager& m = s.Profiles();
    m.Open();

    // Deleting every row and applying stores a count of 0 and keeps the profile.
    for (int i = 0; i < 3; ++i) {
        // The remaining rows move up after a deletion, so row 0 is the next one to go.
        m.SelectRow(0);
        m.Delete();
    }
    EXPECT_TRUE(m.Rows().empty());
    m.Delete(); // nothing selected: nothing happens
    // Drops the requests sent so far, so that the check below sees only what Apply() sends.
    keyboard->ClearRequests();
    m.Apply();
    EXPECT_EQ(Stored(*store, "PROFILE00"), "0");
    EXPECT_TRUE(RequestsOf(device::CMD_SET_STATUS).empty());
    EXPECT_EQ(keyboard->ActiveProfile(), 0);

    // Add creates an empty profile file and lists it as a fourth row; checking and applying
    // that row selects profile 0.
    keyboard->SetActiveProfile(1);
    // The line above changes the keyboard without the session, so the link's cached profile number
    // is set to match by hand.
    link.SetActiveProfileCache(1);
    m.Cancel();
    m.Open();
    const std::filesystem::path added = root / "mine.vxl";
    prompts.fileAnswers.push_back(added);
    m.Add();
    // The stored count of 0 does not empty the reopened manager: it lists the three profiles
    // again, and the added file follows at index 3.
    ASSERT_EQ(m.Rows().size(), 4u);
    EXPECT_EQ(m.Rows()[3].name, "mine");
    EXPECT_EQ(std::filesystem::file_size(added), 32832u);
    EXPECT_EQ(prompts.fileChoices.back().initialName, (userData.folder / "New.vxl").string());
    prompts.fileAnswers.push_back(root / "other.vxl");
    m.Load();
    EXPECT_EQ(m.Rows().size(), 5u);
    EXPECT_FALSE(std::filesystem::exists(root / "other.vxl")); // listed, never read or made
    // A checked file row asks to load that file: No changes and writes nothing; Yes loads it
    // (an empty profile file) without switching the profile.
    m.CheckRow(3);
    prompts.yesNoAnswers.push_back(false);
    // A refused load makes Apply() return false before anything is stored, so the count is still
    // the "0" from above and the change stays open.
    EXPECT_FALSE(m.Apply());
    EXPECT_EQ(keyboard->ActiveProfile(), 1);
    EXPECT_EQ(Stored(*store, "PROFILE00"), "0");
    EXPECT_TRUE(m.ApplyEnabled());
    prompts.yesNoAnswers.push_back(true);
    EXPECT_TRUE(m.Apply());
    EXPECT_EQ(keyboard->ActiveProfile(), 1);
    // Entry numbers are one above the row index, because PROFILE00 is taken by the count: row 3 is
    // stored as PROFILE04.
    EXPECT_EQ(Stored(*store, "PROFILE04"), (root / "mine.vxl").string());
    EXPECT_EQ(Stored(*store, "PROFILE00"), "5");
    EXPECT_FALSE(m.ApplyEnabled());
}

TEST_F(SessionTest, ManagerCancelWritesNothingAndRemovalClosesIt)
{
    keyboard->SetActiveProfile(1);
    ConfigSession& s = Synced();
    ProfileManager& m = s.Profiles();
    m.Open();
    m.CheckRow(2);
    m.Cancel();
    EXPECT_EQ(Stored(*store, "PROFILE00"), "<none>");
    EXPECT_EQ(keyboard->ActiveProfile(), 1);

    m.Open();
    m.CheckRow(0);
    // Removal acts like Cancel(): the manager closes and the checked row is dropped without being
    // stored. The link's cached profile becomes -1, as no keyboard is there to have one.
    s.OnKeyboardRemoved();
    EXPECT_FALSE(m.IsOpen());
    EXPECT_EQ(Stored(*store, "PROFILE00"), "<none>");
    EXPECT_EQ(link.ActiveProfileCache(), -1);
    EXPECT_EQ(prompts.shown.back().kind, "close");
}

TEST_F(SessionTest, AKeyboardSideSwitchChecksTheNewRowOfAShowingManager)
{
    ConfigSession& s = Synced();
    ProfileManager& m = s.Profiles();
    m.Open();
    // The key changes only the keyboard's own profile; the session follows when it is told in the
    // next line.
    keyboard->PressProfileKey();
    s.OnKeyboardProfileChanged();
    EXPECT_TRUE(m.Rows()[1].checked);
    // The row was checked to follow the keyboard, which does not count as a change to apply.
    EXPECT_FALSE(m.ApplyEnabled());

    // With unapplied manager changes, a switch asks first.
    m.CheckRow(2);
    s.Switching().SelectProfile(0); // answered No
    EXPECT_EQ(prompts.Messages().back(), "PROFILE_SELECT_PROMPT");
    // No drops the manager's change but not the switch: the keyboard goes from profile 1 to 0, and
    // the checked row 2 is not applied.
    EXPECT_EQ(keyboard->ActiveProfile(), 0);
}

// One keyboard model with a firmware version, and whether the check has to object to it.
struct FirmwareCase {
    std::uint16_t vendor;
    std::uint16_t product;
    std::uint16_t version;
    bool asks;
};

class FirmwareCheckTest : public SessionTest, public ::testing::WithParamInterface<FirmwareCase> {
protected:
    // The model comes from the test parameter and goes to the base class, since the fixture's
    // keyboard is made with these ids.
    FirmwareCheckTest()
        : SessionTest(GetParam().vendor, GetParam().product)
    {
    }
};

TEST_P(FirmwareCheckTest, AsksOnlyForTheCheckedModelWithAnOldFirmware)
{
    keyboard->SetFirmwareVersion(GetParam().version);
    Attach();
    // Without an updater set up nothing is asked; an old firmware is only reported.
    EXPECT_EQ(CheckFirmwareVersion(link, prompts, {}),
        GetParam().asks ? FirmwareCheckResult::NoUpdater : FirmwareCheckResult::NotAsked);
    EXPECT_TRUE(prompts.shown.empty());

    FirmwareCheckSettings settings;
    settings.updater = "flash-keyboard";
    settings.updaterFolder = paths.helpFolder;
    // One answer for one question. The second check further down finds the queue empty and is
    // refused.
    prompts.okCancelAnswers.push_back(true);
    const FirmwareCheckResult result = CheckFirmwareVersion(link, prompts, settings);
    if (!GetParam().asks) {
        EXPECT_EQ(result, FirmwareCheckResult::NotAsked);
        EXPECT_TRUE(prompts.shown.empty());
        return;
    }
    EXPECT_EQ(result, FirmwareCheckResult::UpdaterStarted);
    ASSERT_EQ(prompts.started.size(), 1u);
    EXPECT_EQ(prompts.started[0].arguments, (std::vector<std::string> { "Im", "Upgrade" }));
    EXPECT_EQ(prompts.started[0].workingFolder, paths.helpFolder);
    // The updater is given as a bare name and is started from the updater folder.
    EXPECT_EQ(prompts.started[0].file, paths.helpFolder / "flash-keyboard");
    EXPECT_EQ(prompts.shown[0].text, "Die aktuelle Version ist zu niedrig!");
    EXPECT_EQ(prompts.shown[0].argument, "Aktualisierung der Version");

    // Cancel ends the program; the question comes again at every showing.
    EXPECT_EQ(CheckFirmwareVersion(link, prompts, settings), FirmwareCheckResult::Refused);
    EXPECT_EQ(prompts.shown.back().kind, "exit");
    EXPECT_EQ(prompts.shown.back().text, "0");
}

// 0x0107 and 0x0108 lie on the two sides of the limit. Version 0x0000 is left alone although it is
// lower, and so is the other model even with 0x0107.
INSTANTIATE_TEST_SUITE_P(Versions, FirmwareCheckTest,
    ::testing::Values(
        FirmwareCase { device::kModel5004.vendorId, device::kModel5004.productId, 0x0107, true },
        FirmwareCase { device::kModel5004.vendorId, device::kModel5004.productId, 0x0001, true },
        FirmwareCase { device::kModel5004.vendorId, device::kModel5004.productId, 0x0108, false },
        FirmwareCase { device::kModel5004.vendorId, device::kModel5004.productId, 0x0000, false },
        FirmwareCase { device::kModel5000.vendorId, device::kModel5000.productId, 0x0107, false }));

TEST_F(SessionTest, FirmwareCheckWithoutKeyboardAsksNothing)
{
    // The version is an old one, but Attach() is not called, so there is no keyboard to check.
    keyboard->SetFirmwareVersion(0x0100);
    EXPECT_EQ(CheckFirmwareVersion(link, prompts, {}), FirmwareCheckResult::NotAsked);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(SessionTest, UpdaterSettingsComeFromTheStoreWithTheirArgumentsAsAList)
{
    const std::filesystem::path help = paths.helpFolder;
    // With nothing stored, the folder falls back to the one passed in and the arguments to the two
    // defaults.
    FirmwareCheckSettings read = ReadFirmwareCheckSettings(*store, help);
    EXPECT_TRUE(read.updater.empty());
    EXPECT_EQ(read.updaterFolder, help);
    EXPECT_EQ(read.updaterArguments, (std::vector<std::string> { "Im", "Upgrade" }));

    store->WriteProfileString(kFirmwareSection, kUpdaterEntry, "/opt/flash/flash tool");
    store->WriteProfileString(kFirmwareSection, kUpdaterFolderEntry, "/opt/flash");
    store->WriteProfileInt(kFirmwareSection, kUpdaterArgumentCountEntry, 2);
    // An argument is kept as one list item exactly as stored: spaces do not split it, and the
    // shell characters in the next one stay plain text.
    store->WriteProfileString(kFirmwareSection, "UpdaterArgument1", "--image=a b.bin");
    store->WriteProfileString(kFirmwareSection, "UpdaterArgument2", "$(reboot); *");
    read = ReadFirmwareCheckSettings(*store, help);
    EXPECT_EQ(read.updater, "/opt/flash/flash tool");
    EXPECT_EQ(read.updaterFolder, "/opt/flash");
    EXPECT_EQ(read.updaterArguments, (std::vector<std::string> { "--image=a b.bin", "$(reboot); *" }));

    // A stored count of 0 means no arguments, unlike a missing count, which gives the defaults.
    // The two numbered entries are still in the store but are not read.
    store->WriteProfileInt(kFirmwareSection, kUpdaterArgumentCountEntry, 0);
    EXPECT_TRUE(ReadFirmwareCheckSettings(*store, help).updaterArguments.empty());
}

} // namespace
} // namespace vexlo::session::test
