// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/UserColourFile.h"

#include "settings/AppPaths.h"
#include "settings/FileSizeLimit.h"
#include "settings/IniFile.h"
#include "settings/TempDir.h"
#include "settings/UserDataFolder.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vexlo::lighting {
namespace {

using settings::test::FileSizeLimit;
using settings::test::ReadBytes;
using settings::test::TempDir;
using settings::test::WriteBytes;

// Tests the INI file that holds a profile's key colours for each user mode, working on real files
// in temporary folders. Reads are checked to fall back to defaults or to clamp bad values, writes
// to change just their own entries, and refused or failed writes to leave the bytes untouched. The
// last test seeds the profiles from the shipped template and resets one of them. A key with no
// usable entry reads as this red and as marked, which several checks rely on.
const Colour kRed = MakeColour(255, 0, 0);

TEST(UserColourFile, MissingFileReadsAsDefaults)
{
    TempDir dir;
    const UserColourFile file(dir / "absent.userd");
    EXPECT_EQ(file.ReadModeIndex(), 0);
    EXPECT_EQ(file.ReadModeName(4), "0");
    const auto mode = file.ReadMode(0);
    EXPECT_EQ(mode.tool, 0);
    EXPECT_EQ(mode.baseColour, 0u);
    EXPECT_EQ(mode.paintColour, 0u);
    for (const auto& key : mode.keys) {
        EXPECT_EQ(key.colour, kRed);
        EXPECT_TRUE(key.marked);
    }
}

TEST(UserColourFile, ReadsTheMainKeysAndFnButNeverTheGKeys)
{
    TempDir dir;
    // The object is made before the file exists and still returns what is written later, so the
    // contents are not fixed at construction.
    const UserColourFile file(dir / "u.userd");
    // A key line holds red, green, blue and the marked flag under its slot number, and slot 110 is
    // Fn. Slot 125 has a colour here that must not surface, and the fourth number of color is
    // ignored.
    WriteBytes(file.path(),
        "[Mode2]\n0=1,2,3,0\n110=9,8,7,0\n125=4,4,4,0\n"
        "tool=1\njcolor=10,20,30\ncolor=40,50,60,99\n");
    const auto mode = file.ReadMode(2);
    EXPECT_EQ(mode.tool, 1);
    EXPECT_EQ(mode.baseColour, MakeColour(10, 20, 30));
    EXPECT_EQ(mode.paintColour, MakeColour(40, 50, 60));

    std::set<int> slots;
    for (const auto& key : mode.keys) {
        slots.insert(key.slot);
        if (key.slot == 0) {
            EXPECT_EQ(key, (UserColourFile::KeyColour { 0, MakeColour(1, 2, 3), false }));
        } else if (key.slot == kFnSlot) {
            EXPECT_EQ(key, (UserColourFile::KeyColour { kFnSlot, MakeColour(9, 8, 7), false }));
        } else {
            EXPECT_EQ(key, (UserColourFile::KeyColour { key.slot, kRed, true }));
        }
    }
    // A set drops repeats, so the full count shows that no slot is listed twice.
    EXPECT_EQ(slots.size(), size_t(UserColourFile::kModeKeys)) << "every key has its own slot";
    EXPECT_EQ(slots.count(kMacroKeySlot), 0u);
}

TEST(UserColourFile, DamagedValuesStayInRange)
{
    TempDir dir;
    const UserColourFile file(dir / "u.userd");
    // Each number is clamped on its own: 300 becomes 255, -5 becomes 0, and a flag of 2 counts as
    // marked. The short jcolor=1 keeps its 1 and takes 0 for the other parts, whereas 110=junk has
    // no number at all and gives the default. Mode 12 lies beyond the last index, 9, and reads as
    // 0.
    WriteBytes(file.path(), "[PRESENTMODE]\nmode=12\n[Mode0]\n0=300,-5,7,2\n110=junk\ntool=x\njcolor=1\n");
    EXPECT_EQ(file.ReadModeIndex(), 0);
    const auto mode = file.ReadMode(0);
    EXPECT_EQ(mode.keys[0].slot, KeyButtons()[0].slot);
    // Fn comes last in the key list, so it is reached by index here.
    const auto byFn = mode.keys[UserColourFile::kModeKeys - 1];
    EXPECT_EQ(byFn, (UserColourFile::KeyColour { kFnSlot, kRed, true })) << "no numbers: the defaults";
    EXPECT_EQ(mode.tool, 0);
    EXPECT_EQ(mode.baseColour, MakeColour(1, 0, 0));
    for (const auto& key : mode.keys) {
        if (key.slot == 0) {
            EXPECT_EQ(key, (UserColourFile::KeyColour { 0, MakeColour(255, 0, 7), true }));
        }
    }
    EXPECT_EQ(file.ReadMode(-3).keys[0].slot, mode.keys[0].slot) << "a bad mode index reads mode 0";
}

TEST(UserColourFile, WritesKeepTheRestOfTheFile)
{
    TempDir dir;
    const UserColourFile file(dir / "u.userd");
    WriteBytes(file.path(), "[PRESENTMODE]\nmode=0\n[MODENAME]\n3=Old\n[Mode3]\n5=1,1,1,1\n");

    ASSERT_TRUE(file.WriteModeIndex(3));
    // An empty name is stored and reads back empty, unlike an absent one, which reads as "0". The
    // name after it is quoted in the file so that its outer spaces survive.
    ASSERT_TRUE(file.WriteModeName(3, ""));
    ASSERT_TRUE(file.WriteModeName(4, "  Night  "));
    ASSERT_TRUE(file.WriteKey(3, 110, MakeColour(0, 128, 255), false));
    ASSERT_TRUE(file.WriteKey(3, 125, MakeColour(7, 7, 7), true));
    ASSERT_TRUE(file.SaveUserModeSettings(3, 1, MakeColour(1, 2, 3), MakeColour(4, 5, 6)));

    EXPECT_EQ(ReadBytes(file.path()),
        "[PRESENTMODE]\nmode=3\n[MODENAME]\n3=\n4=\"  Night  \"\n"
        "[Mode3]\n5=1,1,1,1\n110=0,128,255,0\n125=7,7,7,1\n"
        "tool=1\njcolor=1,2,3\ncolor=4,5,6\n");
    EXPECT_EQ(file.ReadModeIndex(), 3);
    EXPECT_EQ(file.ReadModeName(3), "");
    EXPECT_EQ(file.ReadModeName(4), "  Night  ");

    // Modes end at 9 and slot 125 was accepted above, so 10 and 126 are refused. So is a name with
    // a line break, which would spill onto a second line of the file.
    EXPECT_FALSE(file.WriteModeIndex(10));
    EXPECT_FALSE(file.WriteKey(10, 0, 0, false));
    EXPECT_FALSE(file.WriteKey(0, 126, 0, false));
    EXPECT_FALSE(file.WriteModeName(1, "two\nlines"));
}

TEST(UserColourFile, BatchWriteLeavesTheBytesOfOneWritePerKey)
{
    const std::vector<UserColourFile::KeyWrite> keys {
        { 5, MakeColour(9, 9, 9), false }, { 110, MakeColour(0, 128, 255), true },
        { 0, MakeColour(1, 2, 3), true }, { 125, MakeColour(7, 7, 7), true },
        { 5, MakeColour(4, 5, 6), true }, // the later entry wins, as with single writes
    };
    // The starts cover creating the file, adding keys to a section followed by a blank line and
    // another section, and handling a byte order mark, CRLF line ends, a comment and a section
    // name in lower case.
    const std::optional<std::string> starts[] = {
        std::nullopt,
        "[PRESENTMODE]\nmode=0\n[Mode3]\n5=1,1,1,1\n\n[Mode4]\n5=2,2,2,2\n",
        "\xEF\xBB\xBF[Mode4]\r\n0=1,1,1,1\r\n[mode3]\r\n; note\r\n110=3,3,3,0\r\n",
    };
    for (const auto& start : starts) {
        TempDir dir;
        const UserColourFile single(dir / "single.userd");
        const UserColourFile batch(dir / "batch.userd");
        if (start) {
            WriteBytes(single.path(), *start);
            WriteBytes(batch.path(), *start);
        }
        for (const auto& key : keys)
            ASSERT_TRUE(single.WriteKey(3, key.slot, key.colour, key.marked));
        ASSERT_TRUE(batch.WriteKeys(3, keys));
        EXPECT_EQ(ReadBytes(batch.path()), ReadBytes(single.path())) << start.value_or("(no file)");
    }
}

TEST(UserColourFile, BatchWithAnyBadSlotWritesNothing)
{
    TempDir dir;
    const UserColourFile file(dir / "u.userd");
    const std::string before = "[Mode0]\n0=1,1,1,1\n";
    WriteBytes(file.path(), before);
    // The first entry is valid and would turn slot 0 from 1,1,1,1 into 0,0,0,0, so unchanged bytes
    // show that one bad slot rejects the whole batch.
    const std::vector<UserColourFile::KeyWrite> badSlot { { 0, 0, false }, { kColourSlots, 0, false } };
    const std::vector<UserColourFile::KeyWrite> good { { 0, 0, false } };
    EXPECT_FALSE(file.WriteKeys(0, badSlot));
    EXPECT_FALSE(file.WriteKeys(UserColourFile::kUserModes, good));
    EXPECT_EQ(ReadBytes(file.path()), before);
}

TEST(UserColourFile, FailedWriteLeavesTheFileAsItWas)
{
    TempDir dir;
    const UserColourFile file(dir / "u.userd");
    // The padding is an INI comment that brings the file to 8 + 200 + 1 = 209 bytes, so rewriting
    // it cannot fit in the 100 bytes allowed below.
    const std::string before = "[Mode0]\n" + std::string(200, ';') + "\n";
    WriteBytes(file.path(), before);
    {
        // The limit is scoped to this block, so the final comparison runs after it has ended.
        FileSizeLimit limit(100);
        EXPECT_FALSE(file.SaveUserModeSettings(0, 1, 0, 0));
        EXPECT_FALSE(file.WriteKey(0, 3, 0, true));
        const std::vector<UserColourFile::KeyWrite> keys { { 3, 0, true }, { 4, 0, true } };
        EXPECT_FALSE(file.WriteKeys(0, keys));
    }
    EXPECT_EQ(ReadBytes(file.path()), before);
}

TEST(UserColourFile, ShippedTemplateSeedsTenNamedModes)
{
    const auto paths = settings::AppPaths::ForProgramFolder(std::filesystem::path(VEXLO_SOURCE_DIR) / "data");
    TempDir dir;
    const auto data = settings::UserDataFolder::At(dir / "Taviro");
    ASSERT_TRUE(settings::EnsureUserDataFolder(data, paths));
    for (int p = 0; p < UserColourFile::kProfiles; ++p) {
        const auto file = UserColourFile::ForProfile(data, p);
        EXPECT_EQ(file.ReadModeIndex(), 0);
        std::set<std::string> names;
        for (const auto& name : file.ReadModeNames()) {
            // "0" is what an absent name reads as, so it would mean the template lacks an entry.
            EXPECT_NE(name, "0") << "every mode has a name";
            names.insert(name);
        }
        // Two modes sharing a name would leave the set smaller than kUserModes.
        EXPECT_EQ(names.size(), size_t(UserColourFile::kUserModes));
        for (const auto& key : file.ReadMode(9).keys)
            EXPECT_TRUE(key.colour == kRed && key.marked) << "an unpainted mode is red and marked";
    }

    const auto shown = UserColourFile::ForProfile(data, 1);
    // One key is set to black and unmarked first, so that the reset has an edit to undo before the
    // bytes are compared with the template.
    ASSERT_TRUE(shown.WriteKey(0, 0, 0, false));
    ASSERT_TRUE(shown.ResetFromTemplate(paths));
    EXPECT_EQ(ReadBytes(shown.path()), ReadBytes(paths.TemplateColourFile()));
}

} // namespace
} // namespace vexlo::lighting
