// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/OnScreenKeyboard.h"

#include "settings/SettingsStore.h"
#include "settings/TempDir.h"

#include <gtest/gtest.h>

namespace vexlo::session {
namespace {

using settings::test::TempDir;
namespace fs = std::filesystem;

// Checks how the list of on-screen keyboard programs is read from the settings and how
// FindProgram() picks one of them from a PATH string. MakeFile() puts small scripts into a
// temporary folder, with or without the execute bit, so the results depend on these files and not
// on the programs installed on the machine.
fs::path MakeFile(const fs::path& path, bool executable)
{
    fs::create_directories(path.parent_path());
    settings::test::WriteBytes(path, "#!/bin/sh\n");
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    return path;
}

TEST(OnScreenKeyboard, TheSettingNamesTheProgramsInOrder)
{
    TempDir dir;
    const settings::FrameworkStore store(dir / "registry.ini", "vexlo");
    EXPECT_EQ(OnScreenKeyboardCandidates(store), SplitProgramList(kDefaultOnScreenKeyboards));
    EXPECT_GE(OnScreenKeyboardCandidates(store).size(), 3u);
    // Entries are split at semicolons and trimmed, and blank ones are dropped; the space inside
    // "my osk" stays.
    ASSERT_TRUE(store.WriteProfileString("PROFILES", kOnScreenKeyboardEntry, " /opt/osk/bin/osk ; ;my osk;"));
    EXPECT_EQ(OnScreenKeyboardCandidates(store), (std::vector<std::string> { "/opt/osk/bin/osk", "my osk" }));
}

TEST(OnScreenKeyboard, TheFirstCandidateFoundOnThePathWins)
{
    TempDir dir;
    MakeFile(dir / "one" / "onboard", false); // not executable: passed over
    const fs::path florenceOne = MakeFile(dir / "one" / "florence", true);
    const fs::path onboardTwo = MakeFile(dir / "two" / "onboard", true);
    const std::string path = (dir / "one").string() + ":" + (dir / "two").string();

    // The order of the names counts before the order of the folders: florence lies in the first
    // folder, but onboard is asked for first.
    EXPECT_EQ(FindProgram({ "onboard", "florence" }, path), onboardTwo);
    EXPECT_EQ(FindProgram({ "missing", "florence", "onboard" }, path), florenceOne);
    EXPECT_EQ(FindProgram({ "missing" }, path), std::nullopt);
    EXPECT_EQ(FindProgram({}, path), std::nullopt);
    EXPECT_EQ(FindProgram({ "onboard" }, ""), std::nullopt);
    // Folders are programs of no kind.
    EXPECT_EQ(FindProgram({ "one" }, dir.path().string()), std::nullopt);
}

TEST(OnScreenKeyboard, PathsAreTakenAsGivenAndTheWorkingFolderIsNeverSearched)
{
    TempDir dir;
    const fs::path osk = MakeFile(dir / "bin" / "osk", true);
    EXPECT_EQ(FindProgram({ osk.string() }, ""), osk);
    // A name with a folder in it is not looked up along the path.
    EXPECT_EQ(FindProgram({ (dir / "bin" / "nothing").string() }, (dir / "bin").string()), std::nullopt);

    // The working folder belongs to the whole process, so it is put back at the end. The checks in
    // between use EXPECT, which goes on after a failure and so reaches that line.
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    // Empty and relative PATH folders name the working folder; a relative name with a slash
    // would be found there too. Neither is taken.
    EXPECT_EQ(FindProgram({ "osk" }, ":bin:."), std::nullopt);
    EXPECT_EQ(FindProgram({ "bin/osk" }, (dir / "bin").string()), std::nullopt);
    fs::current_path(before);
}

} // namespace
} // namespace vexlo::session
