// SPDX-License-Identifier: GPL-3.0-or-later

#include "SimLinkFixture.h"

#include "device/CommandSet.h"

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace vexlo::device {
namespace {

using Exchange = devtest::SimLinkFixture;

TEST_F(Exchange, ShortRequestIsPaddedToSixtyFourZeroBytes)
{
    std::array<uint8_t, 10> request {};
    for (std::size_t i = 0; i < request.size(); ++i)
        request[i] = static_cast<uint8_t>(0xA0 + i);
    request[0] = kCommandReportId;
    ReportFrame reply {};
    std::size_t got = 0;
    ExchangeReport(*link, request, reply, &got);

    const auto sent = keyboard->Requests();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 64u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(sent[0][i], request[i]) << i;
    for (std::size_t i = 10; i < 64; ++i)
        EXPECT_EQ(sent[0][i], 0) << i;
}

TEST_F(Exchange, LongRequestIsCutAtSixtyFourBytes)
{
    std::array<uint8_t, 80> request {};
    request.fill(0x33);
    request[0] = kCommandReportId;
    ReportFrame reply {};
    ExchangeReport(*link, request, reply);
    const auto sent = keyboard->Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 64u);
}

TEST_F(Exchange, DisconnectedLinkSendsNothing)
{
    link->SetKeyboardConnected(false);
    std::array<uint8_t, kStatusBlockSize> status {};
    status.fill(0xAB);
    std::size_t got = 99;
    ReportFrame reply {};
    EXPECT_EQ(ExchangeReport(*link, BuildRequest(CMD_GET_STATUS, 44, 0), reply, &got), kCommandNoReply);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(CmdGetStatus(*link, status), kCommandNoReply);
    EXPECT_EQ(CmdBegin(*link), kCommandNoReply);
    EXPECT_EQ(keyboard->RequestCount(), 0u);
    EXPECT_EQ(status[0], 0xAB);
}

TEST_F(Exchange, SilentKeyboardGetsExactlyFourIdenticalWrites)
{
    keyboard->DropReplies(1000);
    std::array<uint8_t, kStatusBlockSize> status {};
    EXPECT_EQ(CmdGetStatus(*link, status), kCommandNoReply);
    const auto sent = keyboard->Requests();
    ASSERT_EQ(sent.size(), 4u);
    for (const auto& frame : sent)
        EXPECT_EQ(frame, sent[0]);
}

TEST_F(Exchange, LostReplyIsRecoveredByTheNextAttempt)
{
    keyboard->DropReplies(2);
    std::array<uint8_t, kStatusBlockSize> status {};
    EXPECT_EQ(CmdGetStatus(*link, status), kCommandOk);
    EXPECT_EQ(keyboard->RequestCount(), 3u);
    const auto expected = keyboard->StatusBlock();
    EXPECT_TRUE(std::equal(status.begin(), status.end(), expected.begin()));
}

TEST_F(Exchange, WriteFailureIsNotRetried)
{
    keyboard->FailWrites(1);
    EXPECT_EQ(CmdBegin(*link), kCommandWriteFailed);
    EXPECT_EQ(keyboard->RequestCount(), 1u);
    // The failure was one write only: the next command goes through.
    EXPECT_EQ(CmdBegin(*link), kCommandOk);
}

TEST_F(Exchange, UnpluggedKeyboardFailsTheWrite)
{
    keyboard->Unplug();
    EXPECT_EQ(CmdBegin(*link), kCommandWriteFailed);
}

TEST_F(Exchange, LateReplyIsNeverTakenForTheNextRequest)
{
    // The status read's first reply comes 150 ms after its read gave up; the retry is answered.
    keyboard->DelayReplies(1, kReadTimeoutMs + 150);
    std::array<uint8_t, kStatusBlockSize> status {};
    ASSERT_EQ(CmdGetStatus(*link, status), kCommandOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(250)); // the late reply is now waiting

    const std::vector<uint8_t> params = devtest::Pattern(56, 0x40);
    ASSERT_TRUE(keyboard->SetParameters(0, params));
    std::array<uint8_t, 56> read {};
    ASSERT_EQ(CmdReadParams(*link, 0, read), kCommandOk);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), params.begin()));
}

TEST_F(Exchange, ConcurrentExchangesGetTheirOwnReplies)
{
    keyboard->SetLatencyMs(1);
    keyboard->SetRecordRequests(false);
    const std::vector<uint8_t> params = devtest::Pattern(56, 0x10);
    ASSERT_TRUE(keyboard->SetParameters(0, params));
    const std::vector<uint8_t> status = keyboard->StatusBlock();
    std::atomic<int> wrong { 0 };

    std::thread statusReader([&] {
        for (int i = 0; i < 40; ++i) {
            std::array<uint8_t, kStatusBlockSize> block {};
            if (CmdGetStatus(*link, block) != kCommandOk
                || !std::equal(block.begin(), block.end(), status.begin()))
                ++wrong;
        }
    });
    for (int i = 0; i < 40; ++i) {
        std::array<uint8_t, 56> read {};
        if (CmdReadParams(*link, 0, read) != kCommandOk
            || !std::equal(read.begin(), read.end(), params.begin()))
            ++wrong;
    }
    statusReader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Exchange, ClosingTheDeviceDuringExchangesIsSafe)
{
    // The presence thread closes and re-opens the command interface while commands run.
    keyboard->SetRecordRequests(false);
    std::atomic<bool> done { false };
    std::atomic<int> unexpected { 0 };
    std::thread commands([&] {
        std::array<uint8_t, kStatusBlockSize> status {};
        while (!done.load()) {
            const CommandStatus result = CmdGetStatus(*link, status);
            if (result != kCommandOk && result != kCommandNoReply && result != kCommandWriteFailed)
                ++unexpected;
        }
    });
    const std::string path = sim::SimHidBackend::CommandPath(0, *keyboard);
    for (int i = 0; i < 100; ++i) {
        link->CommandDevice().Close();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_TRUE(link->CommandDevice().Open(path, true, true));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
    commands.join();
    EXPECT_EQ(unexpected.load(), 0);
    std::array<uint8_t, kStatusBlockSize> status {};
    EXPECT_EQ(CmdGetStatus(*link, status), kCommandOk);
}

TEST_F(Exchange, ObserverSeesRequestReplyAndResult)
{
    std::vector<int> results;
    std::vector<std::size_t> replySizes;
    link->SetExchangeObserver(
        [&](std::span<const uint8_t> request, std::span<const uint8_t> reply, int result) {
            EXPECT_EQ(request.size(), 64u);
            results.push_back(result);
            replySizes.push_back(reply.size());
        });
    keyboard->FailWrites(1);
    CmdBegin(*link);
    CmdBegin(*link);
    EXPECT_EQ(results, (std::vector<int> { kCommandWriteFailed, kCommandOk }));
    EXPECT_EQ(replySizes, (std::vector<std::size_t> { 0, 64 }));
}

} // namespace
} // namespace vexlo::device
