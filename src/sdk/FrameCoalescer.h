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
// for the keyboard. A frame the writer could not write
// is tried again at the next turn unless a newer one came meanwhile.
class FrameCoalescer {
public:
    // Writes one frame; returns false when it should be tried again. Called on the
    // coalescer's thread only.
    using Writer = std::function<bool(const KeyColourPage& frame)>;

    FrameCoalescer(Writer writer, int framesPerSecond);
    // Stop().
    ~FrameCoalescer();
    FrameCoalescer(const FrameCoalescer&) = delete;
    FrameCoalescer& operator=(const FrameCoalescer&) = delete;

    // Makes frame the next one to write. Returns at once; any thread.
    void Submit(const KeyColourPage& frame);
    // Writes the frame still waiting (once, without waiting for its turn), then ends the
    // thread. Blocks for that write. Later submits are dropped.
    void Stop();

    struct Counts {
        std::uint64_t submitted = 0;
        std::uint64_t written = 0; // frames the writer took (failed ones included)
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
    bool stopping_ = false;
    Counts counts_;
    std::thread thread_;
};

} // namespace vexlo::sdk
