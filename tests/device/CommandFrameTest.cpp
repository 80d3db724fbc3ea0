// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/CommandProtocol.h"

#include <gtest/gtest.h>

#include <array>

namespace vexlo::device {
namespace {

TEST(CommandFrame, ChecksumOfAllFFIsStoredLowByteFirst)
{
    ReportFrame frame {};
    frame.fill(0xFF);
    frame[1] = 0;
    frame[2] = 0;
    StoreChecksum(frame);
    EXPECT_EQ(ComputeChecksum(frame), 0x3CC3);
    EXPECT_EQ(frame[1], 0xC3);
    EXPECT_EQ(frame[2], 0x3C);
}

TEST(CommandFrame, ChecksumIgnoresReportIdAndItsOwnBytes)
{
    ReportFrame a {};
    a[3] = 0x10;
    a[63] = 0x01;
    ReportFrame b = a;
    b[0] = 0x55;
    b[1] = 0x66;
    b[2] = 0x77;
    EXPECT_EQ(ComputeChecksum(a), 0x11);
    EXPECT_EQ(ComputeChecksum(b), 0x11);
}

TEST(CommandFrame, RequestGoldenBytes)
{
    // Report rate 2 of profile 1: one byte at 1 x 42 + 15.
    const std::array<uint8_t, 1> data { 2 };
    const ReportFrame frame = BuildRequest(CMD_WRITE_PARAMS, 1, 57, data);
    ReportFrame expected {};
    expected[0] = 4;
    expected[3] = 6;
    expected[4] = 1;
    expected[5] = 57;
    expected[8] = 2;
    const unsigned sum = 6 + 1 + 57 + 2;
    expected[1] = sum & 0xFF;
    expected[2] = sum >> 8;
    EXPECT_EQ(frame, expected);
}

TEST(CommandFrame, RequestCutsDataAt56BytesAndWritesAddressLittleEndian)
{
    std::array<uint8_t, 60> data {};
    data.fill(0x11);
    const ReportFrame frame = BuildRequest(CMD_WRITE_MACROS, 56, 0x1234, data);
    EXPECT_EQ(frame[5], 0x34);
    EXPECT_EQ(frame[6], 0x12);
    EXPECT_EQ(frame[7], 0);
    for (std::size_t i = 8; i < 64; ++i)
        EXPECT_EQ(frame[i], 0x11) << i;
}

TEST(CommandFrame, ReplyStatusMapping)
{
    const struct {
        uint8_t status;
        CommandStatus expected;
    } cases[] = { { 0x00, 1 }, { 0x01, 1 }, { 0xFD, 1 }, { 0xFE, -103 }, { 0xFF, -102 } };
    for (const auto& c : cases) {
        ReportFrame reply {};
        reply[7] = c.status;
        EXPECT_EQ(ReplyStatus(reply), c.expected) << int(c.status);
    }
}

TEST(CommandFrame, ChunkCounts)
{
    const struct {
        std::size_t length;
        std::size_t chunks;
    } cases[] = { { 0, 0 }, { 1, 1 }, { 56, 1 }, { 57, 2 }, { 112, 2 }, { 113, 3 }, { 378, 7 }, { 384, 7 },
        { 16384, 293 } };
    for (const auto& c : cases)
        EXPECT_EQ(ChunkCount(c.length), c.chunks) << c.length;
}

} // namespace
} // namespace vexlo::device
