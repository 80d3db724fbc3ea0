// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "device/KeyboardIds.h"
#include "keys/KeyTables.h"
#include "keys/KeymapCodec.h"
#include "macros/MacroArea.h"
#include "profiles/ProfileFile.h"

namespace vexlo::session::test {
namespace {

using device::CMD_BEGIN;
using device::CMD_END;
using device::CMD_SET_STATUS;
using device::CMD_WRITE_KEYMAP;
using device::CMD_WRITE_MACROS;
using device::CMD_WRITE_PARAMS;

constexpr keys::KeyIndex kEscIndex = 1; // scan code 0x01
constexpr keys::KeyIndex kPIndex = 0x19;
constexpr int kBuiltInEscSlot = 8;

macros::MacroRecord Macro(std::uint16_t id, std::u16string name, int events)
{
    macros::MacroRecord m;
    m.id = id;
    m.name = std::move(name);
    m.repeatCount = 1;
    for (int i = 0; i < events; ++i)
        m.events.push_back({ 10, 0x1E, std::uint16_t(i % 2) });
    return m;
}

// Disables Esc in a profile of the session's image and marks the edit pending.
void DisableEsc(ConfigSession& s, int profile)
{
    std::lock_guard lock(s.Context().Image().CfgLock);
    s.Context().Image().SetEntry(profile, kEscIndex, { keys::KIND_DISABLED, 0, 0, 0, 0 });
    s.Transfer().MarkAssignmentsChanged();
}

std::set<std::uint16_t> KeymapBases(const std::vector<Request>& writes, std::uint32_t stride)
{
    std::set<std::uint16_t> profiles;
    for (const Request& r : writes)
        profiles.insert(std::uint16_t(r.address / stride));
    return profiles;
}

TEST_F(SessionTest, ApplyWritesTheMacroAreaAndOnlyTheActiveProfilesKeyMap)
{
    keyboard->SetActiveProfile(1);
    ConfigSession& s = Synced();
    DisableEsc(s, 1);
    {
        std::lock_guard lock(s.Context().Image().CfgLock);
        s.Context().Image().macros.push_back(Macro(1, u"ab", 2));
    }
    EXPECT_TRUE(s.Context().ApplyEnabled());

    s.Transfer().ApplyChanges();

    const auto commands = Commands();
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), CMD_BEGIN);
    EXPECT_EQ(commands[1], CMD_WRITE_MACROS);
    EXPECT_EQ(commands.back(), CMD_END);
    EXPECT_EQ(KeymapBases(RequestsOf(CMD_WRITE_KEYMAP), 378), (std::set<std::uint16_t> { 1 }));
    EXPECT_FALSE(s.Context().PendingChanges());
    EXPECT_FALSE(s.Context().ApplyEnabled());
    // The keyboard now holds the edit and the macro; the cache file holds them too.
    const std::vector<std::uint8_t> map = keyboard->Keymap(1);
    const std::vector<std::uint8_t> factory = keyboard->FactoryKeymap();
    EXPECT_NE(map, factory);
    EXPECT_EQ(keyboard->Keymap(0), factory);
    const std::vector<std::uint8_t> area = keyboard->MacroArea();
    EXPECT_EQ(area[0] | area[1] << 8, 0x55AA);
    EXPECT_EQ(area[4], 1);
    EXPECT_EQ(area[6], 1); // names included
    profiles::ConfigImage cached;
    cached.ReleaseAll();
    ASSERT_EQ(profiles::LoadProfileFile(cached, s.Context().ProfileCachePath()), 1);
    EXPECT_EQ(cached.Entry(1, kEscIndex).kind, keys::KIND_DISABLED);
    // The progress indicator came and went around the transfer.
    std::vector<std::string> progress;
    for (const auto& shown : prompts.shown)
        if (shown.kind == "progress")
            progress.push_back(shown.text);
    EXPECT_EQ(progress, (std::vector<std::string> { "on", "off" }));
    EXPECT_FALSE(s.Transfer().ProgressVisible());
}

TEST_F(SessionTest, UntilAFactoryMapIsReadKeyMapsAreEncodedOverTheBuiltInOne)
{
    ConfigSession& s = Session(); // before any attach
    Attach(false); // the read of the factory map fails
    s.OnProfileSync();
    DisableEsc(s, 0);
    {
        std::lock_guard lock(s.Context().Image().CfgLock);
        s.Context().Image().SetEntry(
            0, kPIndex, { keys::KIND_DISABLED, 0, 0, 0, 0 }); // no slot in the built-in map
    }
    s.Transfer().ApplyChanges();

    std::vector<std::uint8_t> expected(378);
    const keys::KeymapBuffer builtIn = keys::BuiltInDefaultKeymap();
    std::copy_n(builtIn.begin(), expected.size(), expected.begin());
    ASSERT_EQ(expected[kBuiltInEscSlot * 3], 2) << "Esc is a key of the built-in map";
    std::fill_n(expected.begin() + kBuiltInEscSlot * 3, 3, 0);
    EXPECT_EQ(keyboard->Keymap(0), expected);
}

TEST_F(SessionTest, ASessionBuiltAfterAnAttachKeepsTheFactoryMapRead)
{
    Synced();
    const keys::KeymapBuffer read = link.DefaultKeymap();
    const std::vector<std::uint8_t> factory = keyboard->FactoryKeymap();
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), read.begin()));
    EXPECT_NE(read, keys::BuiltInDefaultKeymap());
}

TEST_F(SessionTest, ApplyWithoutPendingEditsTransfersNothing)
{
    ConfigSession& s = Synced();
    s.Transfer().ApplyChanges();
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(prompts.shown.size(), 2u); // progress on, off
}

TEST_F(SessionTest, MacrosThatDoNotFitAreRefusedBeforeAnythingIsWritten)
{
    keyboard->SetMacroCapacityUnits(1); // 128 bytes
    ConfigSession& s = Synced();
    link.SetMacroCapacity(128);
    DisableEsc(s, 0);
    {
        std::lock_guard lock(s.Context().Image().CfgLock);
        s.Context().Image().macros.push_back(Macro(1, u"x", 40)); // 16 + 2 + 4 + 160 bytes
    }
    s.Transfer().ApplyChanges();
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(prompts.Messages(), (std::vector<std::string> { "EXTRA_MACRO_TOO_LONG" }));
    EXPECT_TRUE(s.Context().PendingChanges());
}

TEST_F(SessionTest, NamesAreDroppedWhenOnlyTheyDoNotFitAndTheUserIsToldAfterTheTransfer)
{
    keyboard->SetMacroCapacityUnits(1);
    ConfigSession& s = Synced();
    link.SetMacroCapacity(128);
    DisableEsc(s, 0);
    {
        std::lock_guard lock(s.Context().Image().CfgLock);
        // 16 + 2 + 4 + 100 = 122 bytes without names; a 10-character name adds 20.
        s.Context().Image().macros.push_back(Macro(1, u"0123456789", 25));
    }
    s.Transfer().ApplyChanges();
    const std::vector<std::uint8_t> area = keyboard->MacroArea();
    EXPECT_EQ(area[6], 0); // no names
    EXPECT_EQ(area[2] | area[3] << 8, 122);
    ASSERT_EQ(prompts.Messages(), (std::vector<std::string> { "EXTRA_PROFILE_SPACE_TIGHT" }));
    auto message = std::find_if(prompts.shown.begin(), prompts.shown.end(),
        [](const auto& shown) { return shown.kind == "message"; });
    EXPECT_EQ(message->requestsBefore, keyboard->RequestCount()); // after CMD_END
    EXPECT_FALSE(s.Context().PendingChanges());
}

TEST_F(SessionTest, AFailedKeyMapWriteKeepsTheEditsPending)
{
    ConfigSession& s = Synced();
    DisableEsc(s, 0);
    // CMD_BEGIN and the one macro chunk pass; the first key-map chunk is refused.
    keyboard->FailReplies(1, 0xFE, 2);
    s.Transfer().ApplyChanges();
    EXPECT_TRUE(s.Context().PendingChanges());
    EXPECT_TRUE(s.Context().ApplyEnabled());
    EXPECT_EQ(Commands().back(), CMD_END);

    keyboard->ClearRequests();
    s.Transfer().ApplyChanges(); // the user tries again
    EXPECT_FALSE(s.Context().PendingChanges());
    EXPECT_NE(keyboard->Keymap(0), keyboard->FactoryKeymap());
}

TEST_F(SessionTest, RestoreUploadsAllThreeProfilesAndABadFileChangesNothing)
{
    ConfigSession& s = Synced();
    const std::filesystem::path backup = root / "backup.vxl";
    DisableEsc(s, 2);
    prompts.fileAnswers.push_back(backup);
    EXPECT_EQ(s.Transfer().Backup(), BackupResult::Done);
    EXPECT_TRUE(Requests().empty()); // a backup only writes the file
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown.back().text, "FILE_BACKUP_WRITTEN"); // and says where
    EXPECT_EQ(prompts.shown.back().argument, backup.string());
    ASSERT_EQ(prompts.fileChoices.size(), 1u);
    EXPECT_EQ(prompts.fileChoices[0].kind, FileChoice::Kind::Save);
    EXPECT_TRUE(prompts.fileChoices[0].overwritePrompt);
    EXPECT_EQ(prompts.fileChoices[0].initialName, "*.vxl");

    // Back to the keyboard's state, then restore the backup.
    s.Transfer().RefreshFromKeyboard(false);
    keyboard->ClearRequests();
    prompts.shown.clear();
    prompts.fileAnswers.push_back(backup);
    prompts.yesNoAnswers.push_back(true);
    EXPECT_EQ(s.Transfer().Restore(), RestoreResult::Done);
    ASSERT_EQ(
        prompts.Messages(), (std::vector<std::string> { "FILE_RESTORE_QUESTION", "FILE_RESTORE_DONE" }));
    for (const auto& shown : prompts.shown)
        if (shown.kind == "yesno" || shown.kind == "message") {
            EXPECT_EQ(shown.argument, "backup.vxl") << shown.text; // the file is named
        }
    EXPECT_EQ(KeymapBases(RequestsOf(CMD_WRITE_KEYMAP), 378), (std::set<std::uint16_t> { 0, 1, 2 }));
    EXPECT_EQ(RequestsOf(CMD_WRITE_MACROS).size(), 1u);
    EXPECT_NE(keyboard->Keymap(2), keyboard->FactoryKeymap());
    EXPECT_FALSE(s.Context().PendingChanges());

    // A file that is no profile file, and one that breaks off after its header.
    const std::filesystem::path bad = root / "bad.vxl";
    WriteFile(bad, std::string(40000, 'x'));
    const std::filesystem::path cut = root / "cut.vxl";
    {
        profiles::ConfigImage two;
        two.macros.push_back(Macro(1, u"a", 1));
        two.macros.push_back(Macro(2, u"b", 1));
        ASSERT_EQ(profiles::SaveProfileFile(two, cut), 1);
        std::filesystem::resize_file(cut, 32832 + 32512); // the second macro is missing
    }
    for (const auto& file : { bad, cut, root / "missing.vxl" }) {
        SCOPED_TRACE(file.string());
        keyboard->ClearRequests();
        prompts.shown.clear();
        prompts.fileAnswers.push_back(file);
        EXPECT_EQ(s.Transfer().Restore(), RestoreResult::BadFile);
        EXPECT_TRUE(Requests().empty());
        ASSERT_FALSE(prompts.Messages().empty());
        EXPECT_EQ(prompts.Messages().back(), "MAIN_PROMPT_INPORT");
        std::lock_guard lock(s.Context().Image().CfgLock);
        EXPECT_EQ(s.Context().Image().Entry(2, kEscIndex).kind, keys::KIND_DISABLED);
    }
}

TEST_F(SessionTest, BackupAndRestoreTellWhichStepFailed)
{
    ConfigSession& s = Synced();
    EXPECT_EQ(s.Transfer().Backup(), BackupResult::Cancelled); // no file chosen
    EXPECT_EQ(s.Transfer().Restore(), RestoreResult::Cancelled);
    EXPECT_EQ(s.Transfer().Backup(root / "no such folder" / "b.vxl"), BackupResult::WriteFailed);
    EXPECT_TRUE(Requests().empty());

    // A file whose macros need more than the keyboard holds becomes the image, unwritten.
    const std::filesystem::path big = root / "big.vxl";
    {
        profiles::ConfigImage image;
        image.macros.push_back(Macro(1, u"x", 40)); // 182 bytes of area
        image.SetEntry(0, kEscIndex, { keys::KIND_DISABLED, 0, 0, 0, 0 });
        ASSERT_EQ(profiles::SaveProfileFile(image, big), 1);
    }
    link.SetMacroCapacity(128);
    EXPECT_EQ(s.Transfer().Restore(big), RestoreResult::MacrosTooLong);
    EXPECT_TRUE(RequestsOf(CMD_WRITE_KEYMAP).empty());
    {
        std::lock_guard lock(s.Context().Image().CfgLock);
        EXPECT_EQ(s.Context().Image().Entry(0, kEscIndex).kind, keys::KIND_DISABLED);
    }

    // A keyboard that refuses every write.
    link.SetMacroCapacity(4096);
    keyboard->FailReplies(1000, 0xFE);
    EXPECT_EQ(s.Transfer().Restore(big), RestoreResult::KeyboardFailed);
    keyboard->ClearFaults();
    EXPECT_EQ(s.Transfer().Restore(big), RestoreResult::Done);
    EXPECT_NE(keyboard->Keymap(0), keyboard->FactoryKeymap());
}

TEST_F(SessionTest, ARestoreTheKeyboardDidNotTakeStaysPendingAndApplyWritesAllThreeProfiles)
{
    ConfigSession& s = Synced();
    const int active = s.Context().ActiveProfile();
    const int other = (active + 1) % 3;
    const std::filesystem::path file = root / "restore.vxl";
    {
        profiles::ConfigImage image;
        image.macros.push_back(Macro(1, u"x", 40)); // 182 bytes of area
        image.SetEntry(other, kEscIndex, { keys::KIND_DISABLED, 0, 0, 0, 0 });
        ASSERT_EQ(profiles::SaveProfileFile(image, file), 1);
    }
    // Refused (the macros do not fit), then failed (the keyboard refuses every write).
    link.SetMacroCapacity(128);
    EXPECT_EQ(s.Transfer().Restore(file), RestoreResult::MacrosTooLong);
    EXPECT_TRUE(s.Context().PendingChanges());
    EXPECT_TRUE(s.Context().ApplyEnabled());
    link.SetMacroCapacity(4096);
    keyboard->FailReplies(1000, 0xFE);
    EXPECT_EQ(s.Transfer().Restore(file), RestoreResult::KeyboardFailed);
    EXPECT_TRUE(s.Context().ApplyEnabled());

    // Apply tries again as the restore did: the macros and all three key maps.
    keyboard->ClearFaults();
    keyboard->ClearRequests();
    s.Transfer().ApplyChanges();
    EXPECT_EQ(KeymapBases(RequestsOf(CMD_WRITE_KEYMAP), 378), (std::set<std::uint16_t> { 0, 1, 2 }));
    EXPECT_NE(keyboard->Keymap(other), keyboard->FactoryKeymap());
    EXPECT_FALSE(s.Context().PendingChanges());

    // Once written, and once discarded, Apply writes the active profile's key map only again.
    auto profilesAnEditApplies = [&] {
        DisableEsc(s, active);
        keyboard->ClearRequests();
        s.Transfer().ApplyChanges();
        return KeymapBases(RequestsOf(CMD_WRITE_KEYMAP), 378);
    };
    const std::set<std::uint16_t> activeOnly { std::uint16_t(active) };
    EXPECT_EQ(profilesAnEditApplies(), activeOnly);
    keyboard->FailReplies(1000, 0xFE);
    EXPECT_EQ(s.Transfer().Restore(file), RestoreResult::KeyboardFailed);
    keyboard->ClearFaults();
    s.Transfer().RefreshFromKeyboard(false);
    EXPECT_FALSE(s.Context().PendingChanges());
    EXPECT_EQ(profilesAnEditApplies(), activeOnly);
}

TEST_F(SessionTest, StoreAssignmentFreesTheOldTextAndKeepsTextsOnlyForTextKinds)
{
    ConfigSession& s = Synced();
    const int entry = profiles::GlobalEntryNumber(1, kEscIndex);
    s.Transfer().StoreAssignment(1, kEscIndex, { keys::KIND_TEXT, 0, 0, 0, 0 }, u"hello");
    EXPECT_TRUE(s.Context().PendingChanges());
    {
        std::lock_guard lock(s.Context().Image().CfgLock);
        EXPECT_EQ(s.Context().Image().Entry(1, kEscIndex).kind, keys::KIND_TEXT);
        EXPECT_EQ(s.Context().Image().keyPaths[std::size_t(entry)].text, u"hello");
        EXPECT_EQ(s.Context().Image().keyPathBytes, 12u);
    }
    // Another kind frees the text; a text given with it is not kept.
    s.Transfer().StoreAssignment(1, kEscIndex, { keys::KIND_DISABLED, 0, 0, 0, 0 }, u"ignored");
    {
        std::lock_guard lock(s.Context().Image().CfgLock);
        EXPECT_EQ(s.Context().Image().Entry(1, kEscIndex).kind, keys::KIND_DISABLED);
        EXPECT_TRUE(s.Context().Image().keyPaths[std::size_t(entry)].empty());
        EXPECT_EQ(s.Context().Image().keyPathBytes, 0u);
    }
    EXPECT_TRUE(Requests().empty()); // Apply writes, not the store

    // Keys and profiles outside the image change nothing and mark nothing.
    s.Transfer().ApplyChanges();
    ASSERT_FALSE(s.Context().PendingChanges());
    for (const auto& [profile, key] : { std::pair { 3, 1 }, std::pair { -1, 1 }, std::pair { 0, 512 } }) {
        s.Transfer().StoreAssignment(profile, key, { keys::KIND_DISABLED, 0, 0, 0, 0 });
        EXPECT_FALSE(s.Context().PendingChanges()) << profile << " " << key;
    }
}

TEST_F(SessionTest, ResetToDefaultAsksThenClearsTheActiveProfileAndApplies)
{
    ConfigSession& s = Synced();
    DisableEsc(s, 0);
    s.Transfer().ApplyChanges();
    ASSERT_NE(keyboard->Keymap(0), keyboard->FactoryKeymap());

    s.Transfer().ResetProfileToDefault(); // answered No
    EXPECT_NE(keyboard->Keymap(0), keyboard->FactoryKeymap());

    prompts.yesNoAnswers.push_back(true);
    s.Transfer().ResetProfileToDefault();
    EXPECT_EQ(keyboard->Keymap(0), keyboard->FactoryKeymap());
    EXPECT_FALSE(s.Context().PendingChanges());
    EXPECT_TRUE(RequestsOf(CMD_WRITE_PARAMS).empty()); // panel off: lighting untouched
    const KeyButtonView* esc = s.Keys().Button(1022);
    ASSERT_NE(esc, nullptr);
    EXPECT_FALSE(esc->checked);
}

TEST_F(SessionTest, SelectProfileWithPendingEditsYesAppliesNoDiscards)
{
    ConfigSession& s = Synced();
    DisableEsc(s, 0);
    prompts.yesNoAnswers.push_back(true);
    EXPECT_EQ(s.Switching().SelectProfile(1), 1);
    EXPECT_EQ(prompts.Messages(), (std::vector<std::string> { "PROFILE_SELECT_PROMPT" }));
    EXPECT_NE(keyboard->Keymap(0), keyboard->FactoryKeymap()); // applied to profile 0 first
    EXPECT_EQ(keyboard->ActiveProfile(), 1);
    EXPECT_FALSE(s.Context().PendingChanges());

    // No: the edit is dropped and the image reloaded from the cache file.
    {
        std::lock_guard lock(s.Context().Image().CfgLock);
        s.Context().Image().SetEntry(1, kEscIndex, { keys::KIND_DISABLED, 0, 0, 0, 0 });
        s.Transfer().MarkAssignmentsChanged();
    }
    keyboard->ClearRequests();
    EXPECT_EQ(s.Switching().SelectProfile(2), 1);
    EXPECT_TRUE(RequestsOf(CMD_WRITE_KEYMAP).empty());
    EXPECT_EQ(RequestsOf(CMD_SET_STATUS).size(), 1u);
    EXPECT_EQ(keyboard->ActiveProfile(), 2);
    EXPECT_FALSE(s.Context().PendingChanges());
    std::lock_guard lock(s.Context().Image().CfgLock);
    EXPECT_EQ(s.Context().Image().Entry(1, kEscIndex).kind, keys::KIND_DEFAULT);
    EXPECT_EQ(s.Context().Image().Entry(0, kEscIndex).kind, keys::KIND_DISABLED); // what Apply saved
}

TEST_F(SessionTest, SelectProfileIsRefusedWhileTheKeyEditorIsOpen)
{
    ConfigSession& s = Synced();
    s.Context().SetKeyEditorOpen(true);
    EXPECT_EQ(s.Switching().SelectProfile(2), 0);
    EXPECT_EQ(prompts.Messages(), (std::vector<std::string> { "PROFILE_SEELCT_PROMPT2" }));
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(keyboard->ActiveProfile(), 0);
}

TEST_F(SessionTest, TheActiveProfilesButtonReReadsAndWritesNothing)
{
    const std::uint8_t modes[] = { 1, 2, 3 };
    keyboard->SetModeList(modes);
    ConfigSession& s = Synced();
    s.Switching().OnProfileButton(0);
    for (const Request& r : Requests())
        EXPECT_TRUE(r.command == device::CMD_GET_STATUS || r.command == device::CMD_READ_PARAMS
            || r.command == CMD_BEGIN || r.command == CMD_END)
            << r;
    EXPECT_FALSE(RequestsOf(device::CMD_READ_PARAMS).empty());

    keyboard->ClearRequests();
    s.Switching().OnProfileButton(2);
    EXPECT_EQ(RequestsOf(CMD_SET_STATUS).size(), 1u);
    EXPECT_EQ(keyboard->ActiveProfile(), 2);
    EXPECT_EQ(s.Switching().PressedProfileButton(), 2);
    EXPECT_EQ(s.Context().ShownProfile(), 2);
}

TEST_F(SessionTest, KeyboardSideProfileChangeKeepsTheReportedProfile)
{
    ConfigSession& s = Synced();
    s.OnLightingPanelSwitch();
    keyboard->ClearRequests();
    keyboard->PressProfileKey(); // 0 -> 1 on the keyboard
    s.OnKeyboardProfileChanged();
    // The keyboard shows its own colours and lighting already: nothing of them is written.
    EXPECT_TRUE(RequestsOf(device::CMD_WRITE_KEY_COLOURS).empty());
    EXPECT_TRUE(RequestsOf(CMD_WRITE_PARAMS).empty());
    EXPECT_EQ(s.UserModes().View().userModeNames.size(), 10u);
    EXPECT_EQ(keyboard->ActiveProfile(), 1);
    EXPECT_EQ(s.Context().ShownProfile(), 1);
    EXPECT_EQ(s.Switching().PressedProfileButton(), 1);
    EXPECT_EQ(device::GetCurrentProfile(link), 1);
    EXPECT_FALSE(s.Lighting().State().panelOn);
    EXPECT_EQ(s.Switching().ProfileMenu()[3].checked, true); // 9002: profile 1
}

TEST_F(SessionTest, EditsPendingWhenTheKeyboardSwitchesGoToTheProfileTheyWereMadeIn)
{
    ConfigSession& s = Synced();
    DisableEsc(s, 0);
    keyboard->PressProfileKey(); // 0 -> 1
    prompts.yesNoAnswers.push_back(true);
    s.OnKeyboardProfileChanged();
    EXPECT_NE(keyboard->Keymap(0), keyboard->FactoryKeymap());
    EXPECT_EQ(keyboard->Keymap(1), keyboard->FactoryKeymap());
    EXPECT_EQ(keyboard->ActiveProfile(), 1);
    EXPECT_EQ(s.Switching().PressedProfileButton(), 1);
    EXPECT_FALSE(s.Context().PendingChanges());
}

TEST_F(SessionTest, ProfileMenuExistsFromTheStartAndSelectsProfiles)
{
    ConfigSession& s = Session(); // no keyboard yet
    ASSERT_EQ(s.Switching().ProfileMenu().size(), 5u);
    EXPECT_EQ(s.Switching().ProfileMenu()[0].text, "Default");
    EXPECT_TRUE(s.Switching().ProfileMenu()[0].checked);
    EXPECT_EQ(s.Switching().ProfileMenu()[1].command, 0);
    // The keyboard's profiles by their names, not by the one cache file that mirrors them.
    EXPECT_EQ(s.Switching().ProfileMenu()[2].text, "First");
    EXPECT_EQ(s.Switching().ProfileMenu()[4].text, "Third");
    EXPECT_EQ(s.Switching().ProfileButtonCaption(), "Default");
    EXPECT_EQ(s.Switching().ProfileButtonToolTip(), "Profile:Default");

    Synced();
    s.Switching().OnProfileMenuCommand(9003);
    EXPECT_EQ(keyboard->ActiveProfile(), 2);
    EXPECT_TRUE(s.Switching().ProfileMenu()[4].checked);
    EXPECT_EQ(s.Switching().ProfileButtonCaption(), "Third");
    keyboard->ClearRequests();
    s.Switching().OnProfileMenuCommand(9000); // -1: no profile is written
    EXPECT_TRUE(RequestsOf(CMD_SET_STATUS).empty());
}

} // namespace
} // namespace vexlo::session::test

namespace vexlo::session::test {
namespace {

class SecondModelTest : public SessionTest {
protected:
    SecondModelTest()
        : SessionTest(device::kModel5000.vendorId, device::kModel5000.productId)
    {
    }
};

TEST_F(SecondModelTest, ApplyWritesTheLongerKeyMapAtItsStride)
{
    keyboard->SetActiveProfile(2);
    ConfigSession& s = Synced();
    {
        std::lock_guard lock(s.Context().Image().CfgLock);
        s.Context().Image().SetEntry(2, 1, { keys::KIND_DISABLED, 0, 0, 0, 0 });
    }
    s.Transfer().MarkAssignmentsChanged();
    s.Transfer().ApplyChanges();
    const auto writes = RequestsOf(device::CMD_WRITE_KEYMAP);
    ASSERT_EQ(writes.size(), 7u);
    EXPECT_EQ(writes.front().address, 1024);
    EXPECT_EQ(writes.back().length, 48);
    EXPECT_FALSE(s.Context().PendingChanges());
    const std::vector<std::uint8_t> map = keyboard->Keymap(2);
    const std::vector<std::uint8_t> factory = keyboard->FactoryKeymap();
    EXPECT_NE(map, factory);
    // The two slots past the encoded ones keep their factory values.
    EXPECT_TRUE(std::equal(map.begin() + 378, map.end(), factory.begin() + 378));
}

} // namespace
} // namespace vexlo::session::test
