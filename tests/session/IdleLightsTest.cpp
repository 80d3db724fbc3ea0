// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's lights put out while the desktop is idle and back afterwards, against the
// simulated keyboard: the brightness byte, the state file that outlives a crash, and the
// failures that must never leave the keyboard dark for good.
#include "session/IdleLights.h"
#include "device/CommandSet.h"
#include "device/Commands.h"
#include "device/DeviceLink.h"
#include "lighting/LightingRecord.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace vexlo::session {
namespace {

namespace fs = std::filesystem;

std::vector<SavedBrightness> Saved(std::vector<SavedBrightness> saved)
{
    return saved;
}

class IdleLightsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("idle-lights-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        ASSERT_TRUE(link_.CommandDevice().Open(sim::SimHidBackend::CommandPath(0, *keyboard_), true, true));
        link_.SetKeyboardModel(keyboard_->VendorId(), keyboard_->ProductId());
        link_.SetKeyboardConnected(true);
        SetBrightness(1, 3);
        keyboard_->SetActiveProfile(1);
    }
    void TearDown() override { fs::remove_all(folder_); }

    void SetBrightness(int profile, std::uint8_t value)
    {
        const std::array<std::uint8_t, 1> byte { value };
        ASSERT_TRUE(keyboard_->SetParameters(
            lighting::ParamAddress(profile, lighting::RecordOffset::Brightness), byte));
    }
    int Brightness(int profile) const
    {
        return keyboard_->LightingRecord(profile).at(lighting::RecordOffset::Brightness);
    }
    fs::path StateFile() const { return folder_ / "state" / "idle-lights"; }

    fs::path folder_;
    std::shared_ptr<sim::SimKeyboard> keyboard_ = sim::SimKeyboard::Create();
    sim::SimHidBackend backend_ { keyboard_ };
    device::DeviceLink link_ { backend_ };
};

TEST_F(IdleLightsTest, IdleDarkensTheActiveProfileAfterSavingItsBrightnessAndActivityPutsItBack)
{
    IdleLights lights(link_, StateFile());
    ASSERT_EQ(lights.GoDark(), IdleLightsResult::Done);
    EXPECT_EQ(Brightness(1), 0);
    EXPECT_EQ(ReadSavedBrightness(StateFile()), Saved({ { 1, 3 } }));
    EXPECT_EQ(keyboard_->WritesOutsideTransaction(), 0u);
    EXPECT_EQ(lights.GoDark(), IdleLightsResult::Nothing) << "a second idle report keeps the saved value";
    EXPECT_EQ(ReadSavedBrightness(StateFile()), Saved({ { 1, 3 } }));

    ASSERT_EQ(lights.Restore(), IdleLightsResult::Done);
    EXPECT_EQ(Brightness(1), 3);
    EXPECT_FALSE(fs::exists(StateFile()));
    EXPECT_EQ(lights.Restore(), IdleLightsResult::Nothing);
}

TEST_F(IdleLightsTest, AStartAfterACrashRestoresTheDarkenedProfileEvenWhenTheKeyboardSwitchedSince)
{
    ASSERT_EQ(IdleLights(link_, StateFile()).GoDark(), IdleLightsResult::Done);
    // The program dies; the profile key on the keyboard then picks profile 3.
    keyboard_->SetActiveProfile(2);
    link_.SetActiveProfileCache(2);
    IdleLights nextRun(link_, StateFile());
    EXPECT_TRUE(nextRun.Dark());
    ASSERT_EQ(nextRun.Restore(), IdleLightsResult::Done);
    EXPECT_EQ(Brightness(1), 3);
    EXPECT_EQ(keyboard_->ActiveProfile(), 2);
}

TEST_F(IdleLightsTest, LightsTheUserTurnedOffStayOffAndNothingIsSaved)
{
    SetBrightness(1, 0);
    IdleLights lights(link_, StateFile());
    keyboard_->ClearRequests();
    EXPECT_EQ(lights.GoDark(), IdleLightsResult::Nothing);
    EXPECT_FALSE(lights.Dark());
    EXPECT_EQ(lights.Restore(), IdleLightsResult::Nothing);
    EXPECT_EQ(Brightness(1), 0);
}

TEST_F(IdleLightsTest, AStateFileThatCannotBeWrittenLeavesTheLightsOn)
{
    // A file where the state folder should be: no state file can be made there, even by root.
    fs::create_directories(folder_);
    std::ofstream(StateFile().parent_path()) << "in the way\n";
    IdleLights lights(link_, StateFile());
    EXPECT_EQ(lights.GoDark(), IdleLightsResult::StateNotSaved);
    EXPECT_EQ(Brightness(1), 3);
    EXPECT_FALSE(lights.Dark());
}

TEST_F(IdleLightsTest, ARestoreTheKeyboardRefusedKeepsTheSavedValueForTheNextTry)
{
    IdleLights lights(link_, StateFile());
    ASSERT_EQ(lights.GoDark(), IdleLightsResult::Done);
    keyboard_->FailReplies(100, 0xFE);
    EXPECT_EQ(lights.Restore(), IdleLightsResult::NoKeyboard);
    EXPECT_TRUE(lights.Dark());
    EXPECT_EQ(Brightness(1), 0);
    keyboard_->ClearFaults();
    ASSERT_EQ(lights.Restore(), IdleLightsResult::Done);
    EXPECT_EQ(Brightness(1), 3);
}

TEST(SavedBrightnessFile, OnlyWholeLinesOfProfileAndBrightnessEachProfileOnceAreRead)
{
    const fs::path file = fs::temp_directory_path() / ("saved-brightness-" + std::to_string(::getpid()));
    const std::pair<const char*, std::vector<SavedBrightness>> cases[] = {
        { "2 4\n", { { 1, 4 } } },
        { "3 5", { { 2, 5 } } },
        { "1 2\n3 5\n", { { 0, 2 }, { 2, 5 } } },
        { "1 2\n1 5\n", {} },
        { "1 2\nx\n", {} },
        { "0 4\n", {} },
        { "4 4\n", {} },
        { "1 0\n", {} },
        { "1 6\n", {} },
        { "1 4 7\n", {} },
        { "1\n", {} },
        { "", {} },
        { "one two\n", {} },
    };
    for (const auto& [text, expected] : cases) {
        std::ofstream(file) << text;
        EXPECT_EQ(ReadSavedBrightness(file), expected) << '"' << text << '"';
    }
    fs::remove(file);
    EXPECT_TRUE(ReadSavedBrightness(file).empty());
}

TEST_F(IdleLightsTest, TheBrightnessIsReadInsideATransaction)
{
    keyboard_->SetRecordRequests(true);
    IdleLights lights(link_, StateFile());
    ASSERT_EQ(lights.GoDark(), IdleLightsResult::Done);
    bool inside = false;
    int reads = 0;
    for (const auto& request : keyboard_->Requests()) {
        const std::uint8_t command = request.at(device::kCommandOffset);
        if (command == device::CMD_BEGIN)
            inside = true;
        else if (command == device::CMD_END)
            inside = false;
        else if (command == device::CMD_READ_PARAMS) {
            ++reads;
            EXPECT_TRUE(inside) << "a parameter read outside CMD_BEGIN..CMD_END";
        }
    }
    EXPECT_EQ(reads, 1);
}

TEST_F(IdleLightsTest, AProfileSwitchedToWhileDarkStaysDarkAndEachProfileGetsItsOwnBrightnessBack)
{
    SetBrightness(2, 5);
    SetBrightness(0, 2);
    IdleLights lights(link_, StateFile());
    EXPECT_EQ(lights.FollowSwitch(2), IdleLightsResult::Nothing) << "lights on: a switch changes nothing";
    EXPECT_EQ(Brightness(2), 5);

    ASSERT_EQ(lights.GoDark(), IdleLightsResult::Done);
    keyboard_->SetActiveProfile(2);
    ASSERT_EQ(lights.FollowSwitch(2), IdleLightsResult::Done);
    EXPECT_EQ(Brightness(2), 0);
    EXPECT_EQ(lights.FollowSwitch(2), IdleLightsResult::Nothing) << "saved once, never as 0";
    keyboard_->SetActiveProfile(0);
    ASSERT_EQ(lights.FollowSwitch(0), IdleLightsResult::Done);
    keyboard_->SetActiveProfile(1);
    EXPECT_EQ(lights.FollowSwitch(1), IdleLightsResult::Nothing);
    EXPECT_EQ((std::array { Brightness(0), Brightness(1), Brightness(2) }), (std::array { 0, 0, 0 }));
    EXPECT_EQ(ReadSavedBrightness(StateFile()), Saved({ { 1, 3 }, { 2, 5 }, { 0, 2 } }));
    EXPECT_EQ(keyboard_->WritesOutsideTransaction(), 0u);

    ASSERT_EQ(lights.Restore(), IdleLightsResult::Done);
    EXPECT_EQ((std::array { Brightness(0), Brightness(1), Brightness(2) }), (std::array { 2, 3, 5 }));
    EXPECT_FALSE(lights.Dark());
}

TEST_F(IdleLightsTest, ARestoreRefusedHalfWayPutsBackOnlyTheRestNextTime)
{
    SetBrightness(2, 5);
    IdleLights lights(link_, StateFile());
    ASSERT_EQ(lights.GoDark(), IdleLightsResult::Done);
    ASSERT_EQ(lights.FollowSwitch(2), IdleLightsResult::Done);
    // The first profile's write (CMD_BEGIN, write, CMD_END) passes, the second is refused.
    keyboard_->FailReplies(100, 0xFE, 3);
    EXPECT_EQ(lights.Restore(), IdleLightsResult::NoKeyboard);
    EXPECT_EQ(Brightness(2), 5);
    EXPECT_EQ(Brightness(1), 0);
    EXPECT_EQ(ReadSavedBrightness(StateFile()), Saved({ { 1, 3 } }));
    keyboard_->ClearFaults();
    ASSERT_EQ(lights.Restore(), IdleLightsResult::Done);
    EXPECT_EQ(Brightness(1), 3);
}

TEST_F(IdleLightsTest, ADamagedStateFileIsDroppedSoTheNextIdleTimeWorks)
{
    fs::create_directories(StateFile().parent_path());
    std::ofstream(StateFile()) << "garbage\n";
    IdleLights lights(link_, StateFile());
    EXPECT_EQ(lights.Restore(), IdleLightsResult::Nothing);
    EXPECT_EQ(Brightness(1), 3);
    EXPECT_EQ(lights.GoDark(), IdleLightsResult::Done);
    EXPECT_EQ(ReadSavedBrightness(StateFile()), Saved({ { 1, 3 } }));
}

} // namespace
} // namespace vexlo::session
