// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include "session/TextConversion.h"

namespace vexlo::session {
namespace {

TEST(TextConversion, RoundTripsAndReplacesMalformedInput)
{
    const std::u16string mixed = u"Makro \u00E4\u4E2D\U0001F600";
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(mixed)), mixed);
    EXPECT_EQ(Utf16ToUtf8(u"a\u00E9"), "a\xC3\xA9");

    struct Case {
        std::string utf8;
        std::u16string expected;
    };
    const Case cases[] = {
        { "\xE4", u"\uFFFD" }, // cut sequence at the end
        { "a\xC3", u"a\uFFFD" }, // lead byte without its continuation
        { "\xC0\xAF", u"\uFFFD\uFFFD" }, // overlong form
        { "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD" }, // encoded surrogate
        { "\xFF"
          "b",
            u"\uFFFDb" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.expected) << c.utf8.size();
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD"); // lone surrogate
}

} // namespace
} // namespace vexlo::session
