/*
 * Checks the chained JSON writer, which must place commas and escapes itself across nested and
 * empty containers, and the hex helpers, down to empty input.
 */
#include <gtest/gtest.h>

#include <array>

#include "cli/Json.h"

namespace vexlo::cli {
namespace {

TEST(JsonWriter, NestsWithCommasAndEscapesStrings)
{
    JsonWriter json;
    json.BeginObject()
        .Member("name", "a \"b\"\\\n\x01")
        .Key("list")
        .BeginArray()
        .Number(-1)
        .BeginObject()
        .EndObject()
        .Bool(false)
        .Null()
        .EndArray()
        .Key("empty")
        .BeginArray()
        .EndArray()
        .EndObject();
    EXPECT_EQ(json.Text(), R"({"name":"a \"b\"\\\n\u0001","list":[-1,{},false,null],"empty":[]})");
}

TEST(HexOutput, BytesAndDumpLines)
{
    const std::array<std::uint8_t, 18> bytes { 0x00, 0x0F, 0xA0, 0xFF, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14,
        15, 16, 17 };
    EXPECT_EQ(HexBytes(std::span(bytes).first(4)), "00 0F A0 FF");
    // Rows hold 16 bytes, so the 18 bytes leave two for a second row, whose offset is 0x2F4 + 0x10
    // = 0x304.
    EXPECT_EQ(HexDump(bytes, 0x2F4),
        "02F4: 00 0F A0 FF 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n"
        "0304: 10 11\n");
    EXPECT_EQ(HexDump({}), "");
}

} // namespace
} // namespace vexlo::cli
