// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <array>

#include "cli/Json.h"

namespace vexlo::cli {
namespace {

TEST(JsonLine, EscapesControlsKeepsUtf8AndReplacesBrokenBytes)
{
    // A name with a quote, a control character, a character outside ASCII and a byte that
    // is not UTF-8 (a cut-off two-byte sequence).
    const JsonValue document { { "name", "a \"b\"\x01 \xC3\xA9 \xC3" }, { "n", 7 },
        { "list", JsonValue::array() } };
    const std::string line = JsonLine(document);
    EXPECT_EQ(line, "{\"name\":\"a \\\"b\\\"\\u0001 \xC3\xA9 \xEF\xBF\xBD\",\"n\":7,\"list\":[]}");
    const JsonValue back = JsonValue::parse(line);
    EXPECT_EQ(back["name"], "a \"b\"\x01 \xC3\xA9 \xEF\xBF\xBD");
    EXPECT_EQ(back["n"], 7);
}

TEST(HexOutput, BytesWordsAndDumpLines)
{
    const std::array<std::uint8_t, 18> bytes { 0x00, 0x0F, 0xA0, 0xFF, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
        15, 16, 17 };
    EXPECT_EQ(HexBytes(std::span(bytes).first(4)), "00 0F A0 FF");
    EXPECT_EQ(HexWord(0x0C45), "0C45");
    EXPECT_EQ(HexDump(bytes, 0x2F4),
        "02F4: 00 0F A0 FF 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
        "0304: 10 11\n");
    EXPECT_EQ(HexDump({}), "");
}

} // namespace
} // namespace vexlo::cli
