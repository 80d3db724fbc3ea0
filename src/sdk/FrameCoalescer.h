// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "sdk/KeyboardController.h"

namespace vexlo::sdk {

// Passes key-colour frames to the keyboard no faster than a set rate, and never two writes
// without a 10 ms pause between them: a frame submitted while one waits replaces it (the
// latest frame wins), and the writer runs on a thread of its own, so submitting never waits
// for the keyboard. A frame equal to the one submitted before costs nothing. A frame the
// writer could not write is tried again at the next turn unless a newer one came meanwhile;
// one the keyboard cannot show yet waits (the latest kept) until a newer frame, Resume, or
// a second has passed.
class FrameCoalescer {
public:
    enum class Outcome : std::uint8_t {
        Written, // done (also when the keyboard held every chunk already)
        Failed, // try again at the next turn
        Waiting, // the keyboard cannot show it now: keep it for later
    };
    // Writes one frame. Called on the coalescer's thread only.
    using Writer = std::function<Outcome(const KeyColourPage& frame)>;

    FrameCoalescer(Writer writer, int framesPerSecond);
    // Stop().
    ~FrameCoalescer();
    FrameCoalescer(const FrameCoalescer&) = delete;
    FrameCoalescer& operator=(const FrameCoalescer&) = delete;

    // Makes frame the next one to write, unless it equals the frame submitted before (then
    // nothing happens at all). Returns at once; any thread.
    void Submit(const KeyColourPage& frame);
    // The next Submit counts even when it equals the last frame (the keyboard was attached
    // again, say). Any thread.
    void ForgetLastFrame();
    // A frame kept waiting is tried at its next turn. Any thread.
    void Resume();
    // Writes the frame still waiting (once, without waiting for its turn), then ends the
    // thread. Blocks for that write. Later submits are dropped.
    void Stop();

    struct Counts {
        std::uint64_t submitted = 0; // every Submit before Stop, the unchanged ones included
        std::uint64_t unchanged = 0; // equal to the frame before: dropped at once
        std::uint64_t written = 0; // frames the writer took (failed and waiting ones included)
    };
    Counts GetCounts() const;
    // The shortest time from the start of one write to the start of the next.
    std::chrono::steady_clock::duration Interval() const { return interval_; }

private:
    void Run();

    Writer writer_;
    std::chrono::steady_clock::duration interval_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    KeyColourPage pending_ {};
    bool hasPending_ = false;
    KeyColourPage last_ {};
    bool hasLast_ = false;
    // A waiting frame is not tried before this time (unless a newer one or Resume comes).
    std::chrono::steady_clock::time_point parkedUntil_ {};
    bool stopping_ = false;
    Counts counts_;
    std::thread thread_;
};

} // namespace vexlo::sdk
