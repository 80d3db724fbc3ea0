// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace vexlo::sdk {

// What the frame writer did since it started: the key-colour frames clients gave, the
// frames it took to the keyboard, and the memory transactions (CMD_BEGIN .. CMD_END) those
// writes took.
struct FrameTally {
    std::uint64_t received = 0;
    std::uint64_t written = 0;
    std::uint64_t transactions = 0;
};

// The frame writer's counters, read from any thread.
class FrameCounter {
public:
    virtual ~FrameCounter() = default;
    virtual FrameTally Tally() const = 0;
};

// While clients stream key colours, logs once a period what the period cost the keyboard's
// memory (StreamReport::Line); a period without frames logs nothing. Runs a thread of its
// own; log is called there.
class StreamReport {
public:
    using Log = std::function<void(std::string_view line)>;

    StreamReport(
        const FrameCounter& counter, Log log, std::chrono::milliseconds period = std::chrono::minutes(1));
    // Stop().
    ~StreamReport();
    StreamReport(const StreamReport&) = delete;
    StreamReport& operator=(const StreamReport&) = delete;

    // Ends the thread (no line for the period begun). Blocks for it.
    void Stop();

    // The line for what happened between two tallies a period apart; empty when no frame
    // came in.
    static std::string Line(
        const FrameTally& before, const FrameTally& now, std::chrono::milliseconds period);

private:
    void Run();

    const FrameCounter& counter_;
    Log log_;
    const std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace vexlo::sdk
