// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdk/ControllerData.h"

namespace vexlo::sdk {

class ControllerSource;

// The server's hands on the keyboard, on a thread of its own beside the frame writer: the
// requests that need the keyboard run there one at a time in the order they came, and the
// controller's description is read there (when asked: the keyboard came, its lighting
// changed) and kept, so the thread that serves clients never waits for the keyboard.
class ControllerWorker {
public:
    // Runs on the worker's thread; returns a line worth logging, or an empty one.
    using Job = std::function<std::string()>;
    // Called on the worker's thread after each job and each description read (it must not
    // block: the server writes its wake-up descriptor).
    using Changed = std::function<void()>;

    ControllerWorker(ControllerSource& source, Changed changed);
    // Stop().
    ~ControllerWorker();
    ControllerWorker(const ControllerWorker&) = delete;
    ControllerWorker& operator=(const ControllerWorker&) = delete;

    // Queues job and returns its number (1, 2, ...). A finished job asks for the
    // description again (the lighting may have changed). Any thread; returns at once.
    std::uint64_t Post(Job job);
    // The number of the last job that finished (0: none yet).
    std::uint64_t Finished() const;
    // Asks for the description to be read again once the queued jobs are done. Any thread.
    void Refresh();

    struct Description {
        std::shared_ptr<const ControllerDescription> controller; // null: the read failed
        std::uint64_t generation = 0; // the refresh it answers (0: none read yet)
        std::uint64_t afterJob = 0; // the jobs finished before it was read
    };
    // The description read last.
    Description Latest() const;
    // True when Latest() answers the last refresh asked for and was read after job
    // afterJob: it can be served to a client whose last job that was.
    bool Current(const Description& description, std::uint64_t afterJob) const;
    // The lines the jobs gave since the last call, in order.
    std::vector<std::string> TakeLines();

    // Ends the thread after the job that runs (queued jobs are dropped). Blocks for it.
    void Stop();

private:
    void Run();

    ControllerSource& source_;
    Changed changed_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::uint64_t, Job>> jobs_;
    std::uint64_t posted_ = 0;
    std::uint64_t finished_ = 0;
    std::uint64_t generation_ = 0; // refreshes asked for
    Description latest_;
    std::vector<std::string> lines_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace vexlo::sdk
