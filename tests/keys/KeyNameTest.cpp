// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/KeyName.h"

#include <gtest/gtest.h>

#include "LanguageFixture.h"

namespace vexlo::keys {
namespace {

using KeyNameTest = test::LanguageTest;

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

} // namespace
} // namespace vexlo::keys
