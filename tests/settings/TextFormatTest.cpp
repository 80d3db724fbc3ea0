// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/TextFormat.h"

#include <gtest/gtest.h>

namespace vexlo::settings {
namespace {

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

TEST(FormatWithString, FillsOnlyTheFirstStringConversion)
{
    struct Case {
        const char* format;
        const char* value;
        const char* expected;
        bool filled;
    };
    for (const Case& c : {
             Case { "The file \"%s\" is bad.", "/tmp/a b.vxl", "The file \"/tmp/a b.vxl\" is bad.", true },
             Case { "%s and %s", "x", "x and %s", true },
             Case { "%d %n %x then %s", "x", "%d %n %x then x", true }, // no number or pointer is read
             Case { "100%% %s", "x", "100% x", true },
             Case { "[%-4s|%3s]", "ab", "[ab  |%3s]", true },
             Case { "[%.2s]", "abc", "[ab]", true },
             Case { "[%ls]", "ab", "[ab]", true },
             Case { "%s", "50%d %s", "50%d %s", true }, // the value is never read as a format
             Case { "trailing %", "x", "trailing %", false },
             Case { "no conversion", "x", "no conversion", false },
         }) {
        bool filled = !c.filled;
        EXPECT_EQ(FormatWithString(c.format, c.value, &filled), c.expected) << c.format;
        EXPECT_EQ(filled, c.filled) << c.format;
    }
    EXPECT_EQ(FormatWithString("<%s>", std::string_view("a\0b", 3)), std::string("<a\0b>", 5));
    // A width from a damaged file cannot ask for megabytes.
    EXPECT_LE(FormatWithString("%999999999s", "x").size(), 64u);
}

} // namespace
} // namespace vexlo::settings
