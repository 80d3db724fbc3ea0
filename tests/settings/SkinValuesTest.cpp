// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/SkinValues.h"
#include "settings/CIniFile.h"
#include "settings/IniFile.h"
#include "settings/TempDir.h"

#include <gtest/gtest.h>

namespace vexlo::settings {
namespace {

using test::TempDir;
using test::WriteBytes;

// Checks the numbers and names read from a skin's INI file. ParseSkinRect is tested on plain text;
// the SkinFile fixture writes a fresh Main.ini before each of its tests, and the readers look up
// their key there and parse it. A number that is not read stands at 1, so a missing key gives
// 1,1,1,1, which the button reader reports as disabled.
TEST(SkinValues, ParsesLikeTheCScanner)
{
    struct Case {
        const char* value;
        int read;
        SkinRect rect;
    };
    // Numbers too large are held at the ends of int. The lowest is written as -2147483647 - 1
    // because 2147483648 alone does not fit an int.
    const Case cases[] = {
        { "20,30,100,24", 4, { 20, 30, 100, 24 } },
        { "20,30,100,24,x7", 4, { 20, 30, 100, 24 } },
        { "20,30,100,24x", 4, { 20, 30, 100, 24 } },
        { " 20, 30,\t100, 24", 4, { 20, 30, 100, 24 } },
        { "-5,+6,7,8", 4, { -5, 6, 7, 8 } },
        { "20 ,30,100,24", 1, { 20, 1, 1, 1 } }, // a blank before a comma stops the scan
        { "20,30", 2, { 20, 30, 1, 1 } },
        { "20,,100,24", 1, { 20, 1, 1, 1 } },
        { "x,1,2,3", 0, { 1, 1, 1, 1 } },
        { "", 0, { 1, 1, 1, 1 } },
        { "99999999999,-99999999999,0,0", 4, { 2147483647, -2147483647 - 1, 0, 0 } },
    };
    for (const auto& c : cases) {
        SkinRect rect;
        EXPECT_EQ(ParseSkinRect(c.value, rect), c.read) << c.value;
        EXPECT_EQ(rect, c.rect) << c.value;
    }
}

class SkinFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // LONG is "5,6,7," and 253 blanks, which is 6 + 253 = 259 characters, so its "9" is the
        // 260th.
        WriteBytes(file(),
            "[SCREEN]\nMain=main_bg.png\n"
            "[BUTTONINFO]\nCONTROL_OK=20,30,100,24\nLONG=5,6,7,"
                + std::string(253, ' ') + "9"
                + "\nLEFT_ARROW=40,50,10,12\n[BUTTONINFO2]\nUP_ARROW_LEFT1=200,300,0,0\n");
    }
    std::filesystem::path file() const { return dir_ / "Main.ini"; }
    TempDir dir_;
};

TEST_F(SkinFile, ReadersApplyTheirKey)
{
    const IniFile skin(file());
    // The offset is the position less 1: 20,30 gives 19,29.
    EXPECT_EQ(ReadButtonPlacement(skin, kButtonInfoSection, "CONTROL_OK"),
        (ButtonPlacement { { 20, 30, 100, 24 }, { 19, 29 }, false }));
    EXPECT_EQ(ReadButtonPlacement(skin, kButtonInfoSection, "ABSENT"),
        (ButtonPlacement { { 1, 1, 1, 1 }, { 0, 0 }, true }));
    EXPECT_EQ(ReadControlPlacement(skin, kButtonInfoSection, "ABSENT"), (SkinRect { 1, 1, 1, 1 }));
    EXPECT_EQ(ReadControlPosition(skin, kButtonInfoSection, "CONTROL_OK"), (SkinPoint { 20, 30 }));
    // Rectangle and offset come from two keys: 40,50,10,12 from the first, and 200,300 less 1 from
    // the second, whose size of 0,0 does not show in the result.
    EXPECT_EQ(ReadButtonOffsetPlacement(
                  skin, kButtonInfoSection, "LEFT_ARROW", kButtonInfo2Section, "UP_ARROW_LEFT1"),
        (ButtonPlacement { { 40, 50, 10, 12 }, { 199, 299 }, false }));
    // The 260-character buffer cuts the value after 259 characters, before the "9".
    EXPECT_EQ(ReadControlPlacement(skin, kButtonInfoSection, "LONG"), (SkinRect { 5, 6, 7, 1 }));

    const IniFile none(dir_ / "missing.ini");
    EXPECT_TRUE(ReadButtonPlacement(none, kButtonInfoSection, "CONTROL_OK").disabled);
}

TEST_F(SkinFile, ScreenMaskDefaultsToMain)
{
    // Without Mask the main picture is its own mask, and without Link the argument is used.
    const SkinScreen screen = ReadSkinScreen(file(), "https://vexlo.invalid/");
    EXPECT_EQ(screen.main, "main_bg.png");
    EXPECT_EQ(screen.mask, "main_bg.png");
    EXPECT_EQ(screen.link, "https://vexlo.invalid/");
    EXPECT_EQ(screen.MaskPath(dir_.path()), dir_ / "main_bg.png");

    WriteBytes(file(), "[SCREEN]\nMain=a.png\nMask=b.png\nLink=https://example.net/\n");
    const SkinScreen full = ReadSkinScreen(file());
    EXPECT_EQ(full.mask, "b.png");
    EXPECT_EQ(full.link, "https://example.net/");

    WriteBytes(file(), "[SCREEN]\nMain=\n");
    EXPECT_FALSE(ReadSkinScreen(file()).main) << "an empty Main is no picture";
    EXPECT_FALSE(ReadSkinScreen(file()).MaskPath(dir_.path()));
}

TEST(CIniFile, ReadGivesNothingForEmptyAndCutsAt2047)
{
    TempDir dir;
    const CIniFile ini(dir / "s.ini");
    EXPECT_FALSE(ini.Read("SCREEN", "Main"));
    ASSERT_TRUE(ini.Write("SCREEN", "Main", std::string(3000, 'p')));
    // Stored as an empty value, yet Read gives nothing, so its callers cannot tell empty from
    // missing.
    ASSERT_TRUE(ini.Write("SCREEN", "Mask", ""));
    EXPECT_EQ(ini.Read("SCREEN", "Main")->size(), 2047u);
    EXPECT_FALSE(ini.Read("SCREEN", "Mask"));
}

} // namespace
} // namespace vexlo::settings
