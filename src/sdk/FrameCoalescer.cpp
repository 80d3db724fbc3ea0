// SPDX-License-Identifier: GPL-3.0-or-later

#include "sdk/FrameCoalescer.h"

#include <algorithm>

namespace vexlo::sdk {

namespace {

constexpr std::chrono::milliseconds kTurnGap(10);
// How long a frame the keyboard cannot show waits before it is tried again by itself: the
// window, another program or the keyboard's own key may have selected the per-key mode.
constexpr std::chrono::seconds kWaitingRetry(1);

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
        ++counts_.submitted;
        if (hasLast_ && frame == last_) {
            ++counts_.unchanged;
            return;
        }
        last_ = frame;
        hasLast_ = true;
        pending_ = frame;
        hasPending_ = true;
        parkedUntil_ = {};
    }
    wake_.notify_one();
}

void FrameCoalescer::ForgetLastFrame()
{
    std::lock_guard lock(mutex_);
    hasLast_ = false;
}

void FrameCoalescer::Resume()
{
    {
        std::lock_guard lock(mutex_);
        parkedUntil_ = {};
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
    using Clock = std::chrono::steady_clock;
    auto nextTurn = Clock::now();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return hasPending_ || stopping_; });
        // A waiting frame sleeps until its time, a newer frame or Resume.
        while (!stopping_ && hasPending_ && Clock::now() < parkedUntil_)
            wake_.wait_until(lock, parkedUntil_);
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
        const auto started = Clock::now();
        const Outcome outcome = writer_(frame);
        // A write slower than the interval still leaves the keyboard free for a moment, so
        // that other programs waiting for it get their turn.
        nextTurn = std::max(started + interval_, Clock::now() + kTurnGap);
        lock.lock();
        if (outcome != Outcome::Written && !hasPending_ && !last) {
            pending_ = frame;
            hasPending_ = true;
            parkedUntil_ = outcome == Outcome::Waiting ? Clock::now() + kWaitingRetry : Clock::time_point {};
        }
        if (last)
            return;
    }
}

} // namespace vexlo::sdk
