// SPDX-License-Identifier: GPL-3.0-or-later

#include "sdk/StreamReport.h"

namespace vexlo::sdk {

namespace {

std::string PeriodText(std::chrono::milliseconds period)
{
    if (period % std::chrono::minutes(1) == std::chrono::milliseconds(0)) {
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(period).count();
        return minutes == 1 ? "minute" : std::to_string(minutes) + " minutes";
    }
    return std::to_string(period.count()) + " ms";
}

} // namespace

StreamReport::StreamReport(const FrameCounter& counter, Log log, std::chrono::milliseconds period)
    : counter_(counter)
    , log_(std::move(log))
    , period_(period)
    , thread_([this] { Run(); })
{
}

StreamReport::~StreamReport()
{
    Stop();
}

void StreamReport::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

std::string StreamReport::Line(
    const FrameTally& before, const FrameTally& now, std::chrono::milliseconds period)
{
    if (now.received == before.received)
        return {};
    return "key colours in the last " + PeriodText(period) + ": "
        + std::to_string(now.received - before.received) + " frames came in, "
        + std::to_string(now.written - before.written) + " were written to the keyboard's memory in "
        + std::to_string(now.transactions - before.transactions) + " transactions";
}

void StreamReport::Run()
{
    FrameTally before = counter_.Tally();
    std::unique_lock lock(mutex_);
    for (;;) {
        if (wake_.wait_for(lock, period_, [this] { return stopping_; }))
            return;
        const FrameTally now = counter_.Tally();
        const std::string line = Line(before, now, period_);
        before = now;
        if (!line.empty()) {
            lock.unlock();
            log_(line);
            lock.lock();
        }
    }
}

} // namespace vexlo::sdk
