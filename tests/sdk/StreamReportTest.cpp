// SPDX-License-Identifier: GPL-3.0-or-later

#include "sdk/StreamReport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexlo::sdk::test {
namespace {

using namespace std::chrono_literals;

TEST(StreamReportTest, TheLineTellsWhatThePeriodCostTheKeyboardsMemory)
{
    const FrameTally before { 100, 90, 90 };
    EXPECT_EQ(StreamReport::Line(before, { 700, 690, 640 }, 1min),
        "key colours in the last minute: 600 frames came in, 600 were written to the keyboard's memory in "
        "550 transactions");
    EXPECT_EQ(StreamReport::Line(before, { 101, 90, 90 }, 5min),
        "key colours in the last 5 minutes: 1 frames came in, 0 were written to the keyboard's memory in 0 "
        "transactions");
    EXPECT_EQ(StreamReport::Line(before, before, 1min), "") << "a quiet period is not told";
}

class CountedFrames : public FrameCounter {
public:
    // The count is taken before the read is counted, so a test that sees the read knows which
    // count that tally holds.
    FrameTally Tally() const override
    {
        const std::uint64_t now = received.load();
        ++reads;
        return { now, now, now };
    }
    std::atomic<std::uint64_t> received { 0 };
    mutable std::atomic<int> reads { 0 };
};

TEST(StreamReportTest, OneLineForEachPeriodInWhichFramesCame)
{
    CountedFrames frames;
    std::mutex mutex;
    std::condition_variable logged;
    std::vector<std::string> lines;
    StreamReport report(
        frames,
        [&](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
            logged.notify_all();
        },
        20ms);
    while (frames.reads.load() == 0) // the tally the first period starts from
        std::this_thread::yield();
    frames.received = 12;
    std::unique_lock lock(mutex);
    ASSERT_TRUE(logged.wait_for(lock, 10s, [&] { return !lines.empty(); }));
    lock.unlock();
    // Quiet periods pass (the tally is read for each) without a line.
    const int readsNow = frames.reads.load();
    while (frames.reads.load() < readsNow + 3)
        std::this_thread::yield();
    report.Stop();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(": 12 frames came in, 12 were written"), std::string::npos) << lines[0];
}

} // namespace
} // namespace vexlo::sdk::test
