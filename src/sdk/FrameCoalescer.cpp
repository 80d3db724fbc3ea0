#include "sdk/FrameCoalescer.h"

#include <algorithm>

namespace vexlo::sdk {

namespace {

constexpr std::chrono::milliseconds kTurnGap(10);

} // namespace

FrameCoalescer::FrameCoalescer(Writer writer, int framesPerSecond)
    : writer_(std::move(writer))
    , interval_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::microseconds(std::chrono::seconds(1)) / std::max(1, framesPerSecond)))
    , thread_([this] { Run(); })
{
}

FrameCoalescer::~FrameCoalescer()
{
    Stop();
}

void FrameCoalescer::Submit(const KeyColourPage& frame)
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        pending_ = frame;
        hasPending_ = true;
        ++counts_.submitted;
    }
    wake_.notify_one();
}

void FrameCoalescer::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

FrameCoalescer::Counts FrameCoalescer::GetCounts() const
{
    std::lock_guard lock(mutex_);
    return counts_;
}

void FrameCoalescer::Run()
{
    auto nextTurn = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return hasPending_ || stopping_; });
        if (!stopping_) {
            wake_.wait_until(lock, nextTurn, [this] { return stopping_; });
        }
        if (!hasPending_)
            return;
        const KeyColourPage frame = pending_;
        hasPending_ = false;
        ++counts_.written;
        const bool last = stopping_;
        lock.unlock();
        const auto started = std::chrono::steady_clock::now();
        const bool written = writer_(frame);
        // A write slower than the interval still leaves the keyboard free for a moment, so
        // that other programs waiting for it get their turn.
        nextTurn = std::max(started + interval_, std::chrono::steady_clock::now() + kTurnGap);
        lock.lock();
        if (!written && !hasPending_ && !last) {
            pending_ = frame;
            hasPending_ = true;
        }
        if (last)
            return;
    }
}

} // namespace vexlo::sdk
