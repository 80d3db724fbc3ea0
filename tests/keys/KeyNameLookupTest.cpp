// SPDX-License-Identifier: GPL-3.0-or-later

#include "keys/KeyNameLookup.h"

#include <gtest/gtest.h>

#include "LanguageFixture.h"
#include "keys/KeyTables.h"

namespace vexlo::keys {
namespace {

class KeyNameLookupTest : public test::LanguageTest {
protected:
    KeyNameLookupTest()
    {
        Language("[TEXT]\nIDS_KEYBOARD_A=A\nIDS_KEYBOARD_RSHIFT=Right Shift\nIDS_KEYBOARD_B=Ärger\n"
                 "UNKNOWN_KEY=Key %d\n");
    }
};

TEST_F(KeyNameLookupTest, NamesAreFoundWithoutRegardToAsciiCase)
{
    for (const char* name : { "A", "a" }) {
        EXPECT_EQ(FindTargetKeyByName(name, texts_), KeyCode(0x01E)) << name;
        EXPECT_EQ(FindMainKeyByName(name, texts_), KeyIndexOf(0x01E)) << name;
    }
    EXPECT_EQ(FindTargetKeyByName("RIGHT shift", texts_), KeyCode(0x036));
    EXPECT_EQ(FindMainKeyByName("right shift", texts_), KeyIndexOf(0x036));
    EXPECT_EQ(FindTargetKeyByName("Ärger", texts_), KeyCode(0x030));
}

TEST_F(KeyNameLookupTest, UnknownNamesAreNotFound)
{
    for (const char* name : { "", "Right", "Right Shift ", "ärger" }) {
        EXPECT_EQ(FindTargetKeyByName(name, texts_), std::nullopt) << name;
        EXPECT_EQ(FindMainKeyByName(name, texts_), std::nullopt) << name;
    }
}

} // namespace
} // namespace vexlo::keys
