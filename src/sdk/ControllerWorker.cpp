// SPDX-License-Identifier: GPL-3.0-or-later

#include "sdk/ControllerWorker.h"

#include <optional>
#include <utility>

#include "sdk/ControllerSource.h"

namespace vexlo::sdk {

ControllerWorker::ControllerWorker(ControllerSource& source, Changed changed)
    : source_(source)
    , changed_(std::move(changed))
    , thread_([this] { Run(); })
{
}

ControllerWorker::~ControllerWorker()
{
    Stop();
}

std::uint64_t ControllerWorker::Post(Job job)
{
    std::lock_guard lock(mutex_);
    jobs_.emplace_back(++posted_, std::move(job));
    wake_.notify_one();
    return posted_;
}

std::uint64_t ControllerWorker::Finished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

void ControllerWorker::Refresh()
{
    std::lock_guard lock(mutex_);
    ++generation_;
    wake_.notify_one();
}

ControllerWorker::Description ControllerWorker::Latest() const
{
    std::lock_guard lock(mutex_);
    return latest_;
}

bool ControllerWorker::Current(const Description& description, std::uint64_t afterJob) const
{
    std::lock_guard lock(mutex_);
    return description.generation != 0 && description.generation == generation_
        && description.afterJob >= afterJob;
}

std::vector<std::string> ControllerWorker::TakeLines()
{
    std::lock_guard lock(mutex_);
    return std::exchange(lines_, {});
}

void ControllerWorker::Stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
        wake_.notify_one();
    }
    if (thread_.joinable())
        thread_.join();
}

void ControllerWorker::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty() || latest_.generation != generation_; });
        if (stopping_)
            return;
        if (!jobs_.empty()) {
            auto [number, job] = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            std::string line = job();
            lock.lock();
            finished_ = number;
            ++generation_;
            if (!line.empty())
                lines_.push_back(std::move(line));
        } else {
            // Jobs first: a description read now would be stale again after the next one.
            const std::uint64_t generation = generation_;
            const std::uint64_t afterJob = finished_;
            lock.unlock();
            std::optional<ControllerDescription> read = source_.Describe();
            lock.lock();
            latest_.controller
                = read ? std::make_shared<const ControllerDescription>(std::move(*read)) : nullptr;
            latest_.generation = generation;
            latest_.afterJob = afterJob;
        }
        lock.unlock();
        changed_();
        lock.lock();
    }
}

} // namespace vexlo::sdk
