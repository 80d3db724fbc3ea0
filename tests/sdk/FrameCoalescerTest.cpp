// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "sdk/FrameCoalescer.h"

namespace vexlo::sdk {
namespace {

KeyColourPage Frame(std::uint8_t n)
{
    KeyColourPage page {};
    page[0] = n;
    return page;
}

// A writer the test opens and closes like a gate: it records each frame it is given and
// then waits for the test to let it return.
class GatedWriter {
public:
    FrameCoalescer::Outcome Write(const KeyColourPage& frame)
    {
        std::unique_lock lock(mutex_);
        written_.push_back(frame[0]);
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_ > 0; });
        --open_;
        return result_;
    }
    void WaitForWrites(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return written_.size() >= count; });
    }
    void Open(int writes, FrameCoalescer::Outcome result = FrameCoalescer::Outcome::Written)
    {
        std::lock_guard lock(mutex_);
        open_ += writes;
        result_ = result;
        changed_.notify_all();
    }
    std::vector<std::uint8_t> Written()
    {
        std::lock_guard lock(mutex_);
        return written_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::uint8_t> written_;
    int open_ = 0;
    FrameCoalescer::Outcome result_ = FrameCoalescer::Outcome::Written;
};

TEST(FrameCoalescerTest, TheIntervalIsASecondDividedByTheRate)
{
    using namespace std::chrono;
    const std::pair<int, microseconds> cases[]
        = { { 1, seconds(1) }, { 10, milliseconds(100) }, { 60, microseconds(16666) }, { 0, seconds(1) } };
    for (const auto& [rate, interval] : cases) {
        FrameCoalescer frames([](const KeyColourPage&) { return FrameCoalescer::Outcome::Written; }, rate);
        EXPECT_EQ(duration_cast<microseconds>(frames.Interval()), interval) << rate;
    }
}

TEST(FrameCoalescerTest, FramesArrivingDuringAWriteCollapseIntoTheLatest)
{
    GatedWriter writer;
    FrameCoalescer frames([&](const KeyColourPage& f) { return writer.Write(f); }, 60);
    frames.Submit(Frame(1));
    writer.WaitForWrites(1); // frame 1 is being written and holds the writer
    for (std::uint8_t n = 2; n <= 50; ++n)
        frames.Submit(Frame(n));
    writer.Open(2);
    writer.WaitForWrites(2);
    frames.Stop();
    EXPECT_EQ(writer.Written(), (std::vector<std::uint8_t> { 1, 50 }));
    EXPECT_EQ(frames.GetCounts().submitted, 50u);
    EXPECT_EQ(frames.GetCounts().written, 2u);
}

TEST(FrameCoalescerTest, AFailedFrameIsTriedAgainUnlessANewerOneCame)
{
    GatedWriter writer;
    FrameCoalescer frames([&](const KeyColourPage& f) { return writer.Write(f); }, 60);
    frames.Submit(Frame(1));
    writer.Open(1, FrameCoalescer::Outcome::Failed); // fails
    writer.WaitForWrites(2); // and is tried again
    frames.Submit(Frame(2)); // arrives during the retry, which fails again: frame 2 goes instead
    writer.Open(1, FrameCoalescer::Outcome::Failed);
    writer.WaitForWrites(3);
    writer.Open(1);
    frames.Stop();
    EXPECT_EQ(writer.Written(), (std::vector<std::uint8_t> { 1, 1, 2 }));
}

TEST(FrameCoalescerTest, StopWritesTheWaitingFrameAtOnceAndDropsLaterOnes)
{
    GatedWriter writer;
    writer.Open(10);
    // One frame a second: the second frame would wait for its turn, Stop writes it now.
    FrameCoalescer frames([&](const KeyColourPage& f) { return writer.Write(f); }, 1);
    frames.Submit(Frame(1));
    writer.WaitForWrites(1);
    frames.Submit(Frame(2));
    frames.Stop();
    frames.Submit(Frame(3));
    EXPECT_EQ(writer.Written(), (std::vector<std::uint8_t> { 1, 2 }));
}

TEST(FrameCoalescerTest, AFrameEqualToTheOneBeforeCostsNothingUntilForgotten)
{
    GatedWriter writer;
    writer.Open(10);
    FrameCoalescer frames([&](const KeyColourPage& f) { return writer.Write(f); }, 60);
    frames.Submit(Frame(1));
    writer.WaitForWrites(1);
    for (int i = 0; i < 20; ++i)
        frames.Submit(Frame(1));
    frames.Submit(Frame(2));
    writer.WaitForWrites(2);
    frames.ForgetLastFrame(); // the keyboard came back: the same frame is written again
    frames.Submit(Frame(2));
    writer.WaitForWrites(3);
    frames.Stop();
    EXPECT_EQ(writer.Written(), (std::vector<std::uint8_t> { 1, 2, 2 }));
    EXPECT_EQ(frames.GetCounts().submitted, 23u);
    EXPECT_EQ(frames.GetCounts().unchanged, 20u);
}

TEST(FrameCoalescerTest, AWaitingFrameIsKeptUntilResumedAndANewerOneReplacesIt)
{
    GatedWriter writer;
    FrameCoalescer frames([&](const KeyColourPage& f) { return writer.Write(f); }, 60);
    frames.Submit(Frame(1));
    writer.WaitForWrites(1);
    writer.Open(1, FrameCoalescer::Outcome::Waiting); // not in the per-key mode
    frames.Submit(Frame(2)); // replaces the waiting frame and is tried at its turn
    writer.WaitForWrites(2);
    writer.Open(1, FrameCoalescer::Outcome::Waiting);
    frames.Resume(); // the mode was selected: frame 2 goes at once
    writer.WaitForWrites(3);
    writer.Open(1);
    frames.Stop();
    EXPECT_EQ(writer.Written(), (std::vector<std::uint8_t> { 1, 2, 2 }));
}

} // namespace
} // namespace vexlo::sdk
