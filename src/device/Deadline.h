// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>

namespace vexlo::device {

// A time limit given in milliseconds as the read, write and lock calls take it; a negative
// time-out means no limit.
class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(int timeoutMs)
        : unlimited_(timeoutMs < 0)
        , when_(Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs))
    {
    }

    bool Unlimited() const { return unlimited_; }
    Clock::time_point When() const { return when_; }
    bool Passed() const { return !unlimited_ && Clock::now() >= when_; }

    // Milliseconds left for a call that takes a time-out: -1 without a limit, 0 once passed,
    // else rounded up so that a wait never ends a fraction of a millisecond early.
    int RemainingMs() const
    {
        if (unlimited_)
            return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when_ - Clock::now());
        return left.count() <= 0 ? 0 : static_cast<int>(left.count()) + 1;
    }

private:
    bool unlimited_;
    Clock::time_point when_;
};

} // namespace vexlo::device
