// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstdint>

namespace vexlo::session {

// The time line recorded pauses are measured on, in milliseconds. The window passes the clock
// its key events are stamped with; tests pass one they step themselves.
class RecorderClock {
public:
    virtual ~RecorderClock() = default;
    virtual int64_t NowMs() const = 0;
};

// A monotonic clock, for sessions whose key events are stamped with it (or not at all).
class SteadyRecorderClock : public RecorderClock {
public:
    int64_t NowMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace vexlo::session
