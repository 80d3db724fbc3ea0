// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vexlo::device {

// One worker thread and the request that ends it: the body polls Stopping() or sleeps in
// Wait(), which a stop request cuts short. The owner asks for the stop, ends whatever the
// body may be blocked in, then joins. Destroying it stops and joins.
class StoppableThread {
public:
    StoppableThread() = default;
    ~StoppableThread();
    StoppableThread(const StoppableThread&) = delete;
    StoppableThread& operator=(const StoppableThread&) = delete;

    // Clears an earlier stop request and runs body on a new thread named `name` (at most 15
    // characters; ps, top and debuggers show it); does nothing while a thread runs (or has
    // not been joined).
    void Start(const char* name, std::function<void()> body);
    // Sets the stop request and wakes Wait. Does not block beyond the lock.
    void RequestStop();
    // Waits for the thread to return; nothing when none runs.
    void Join();

    bool Stopping() const;
    // Sleeps up to ms milliseconds. Returns false when a stop was requested before or during
    // the wait, true when the time ran out.
    bool Wait(int ms);

private:
    mutable std::mutex mutex_;
    std::condition_variable signal_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace vexlo::device
