#include "keys/KeyName.h"

#include <gtest/gtest.h>

#include "settings/TempDir.h"

namespace vexlo::keys {
namespace {

using settings::test::TempDir;
using settings::test::WriteBytes;

class KeyNameTest : public ::testing::Test {
protected:
    void Language(std::string_view body) { WriteBytes(folder_ / "Lang0409.ini", body); }

    TempDir folder_;
    settings::Texts texts_ { folder_.path() };
};

TEST_F(KeyNameTest, NamedRowsUseTheirLanguageText)
{
    Language("[TEXT]\nIDS_KEYBOARD_A=A\nIDS_KEYBOARD_RSHIFT=Right Shift\nMEDIA_Next_TRACK_5=Next track\n"
             "UNKNOWN_KEY=Key %d\n");
    EXPECT_EQ(KeyName(0x01E, texts_), "A");
    EXPECT_EQ(KeyName(0x136, texts_), "Right Shift"); // the extended duplicate is named too
    EXPECT_EQ(KeyName(0x119, texts_), "Next track");
    EXPECT_EQ(KeyName(0x030, texts_), "#Error"); // named row, text missing from the file
}

TEST_F(KeyNameTest, UnnamedKeysAndEmptyTextsUseTheUnknownKeyText)
{
    Language("[TEXT]\nIDS_KEYBOARD_B=\nUNKNOWN_KEY=Key 0x%03X\n");
    EXPECT_EQ(KeyName(0x059, texts_), "Key 0x059"); // empty row
    EXPECT_EQ(KeyName(0x064, texts_), "Key 0x064"); // F13 has a row but no name
    EXPECT_EQ(KeyName(0x030, texts_), "Key 0x030"); // empty text
    EXPECT_EQ(KeyName(0x200, texts_), "Key 0x200"); // macro keys have no row
}

TEST_F(KeyNameTest, ResultIsCutToTheCapacity)
{
    Language("[TEXT]\nIDS_KEYBOARD_A=Ärger\n");
    EXPECT_EQ(KeyName(0x01E, texts_, 3), "Är");
    EXPECT_EQ(KeyName(0x01E, texts_, 1), "");
    EXPECT_EQ(KeyName(0x01E, texts_, 0), "");
}

TEST(FormatWithInteger, FillsOnlyTheFirstIntegerConversion)
{
    struct Case {
        const char* format;
        long long value;
        const char* expected;
    };
    for (const Case& c : {
             Case { "Key %d", 89, "Key 89" },
             Case { "%04x|%-4u|%+i", 0x59, "0059|%-4u|%+i" },
             Case { "100%% %d", 7, "100% 7" },
             Case { "%s %n %d", 5, "%s %n 5" }, // no string or pointer is ever read
             Case { "%ld and %lld", 12, "12 and %lld" },
             Case { "%c", 'A', "A" },
             Case { "trailing %", 1, "trailing %" },
             Case { "no conversion", 1, "no conversion" },
         }) {
        EXPECT_EQ(FormatWithInteger(c.format, c.value), c.expected) << c.format;
    }
    // A width from a damaged file cannot ask for megabytes.
    EXPECT_LE(FormatWithInteger("%999999999d", 1).size(), 64u);
}

} // namespace
} // namespace vexlo::keys
