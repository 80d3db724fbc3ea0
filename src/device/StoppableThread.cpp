// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/StoppableThread.h"

#include <chrono>
#include <pthread.h>

namespace vexlo::device {

StoppableThread::~StoppableThread()
{
    RequestStop();
    Join();
}

void StoppableThread::Start(const char* name, std::function<void()> body)
{
    if (thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([name, body = std::move(body)] {
        ::pthread_setname_np(::pthread_self(), name);
        body();
    });
}

void StoppableThread::RequestStop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    signal_.notify_all();
}

void StoppableThread::Join()
{
    if (thread_.joinable())
        thread_.join();
}

bool StoppableThread::Stopping() const
{
    std::lock_guard lock(mutex_);
    return stopping_;
}

bool StoppableThread::Wait(int ms)
{
    std::unique_lock lock(mutex_);
    return !signal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

} // namespace vexlo::device
