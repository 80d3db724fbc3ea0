#include "sim/SimPort.h"

#include "sim/SimKeyboard.h"

#include <algorithm>

namespace vexlo::sim {

SimPort::SimPort(std::shared_ptr<SimKeyboard> keyboard, SimInterface interface)
    : keyboard_(std::move(keyboard))
    , interface_(interface)
{
}

SimPort::~SimPort()
{
    std::lock_guard lock(keyboard_->mutex_);
    auto& ports = keyboard_->ports_;
    ports.erase(std::remove(ports.begin(), ports.end(), this), ports.end());
}

bool SimPort::Write(std::span<const uint8_t> report)
{
    SimKeyboard& keyboard = *keyboard_;
    std::unique_lock lock(keyboard.mutex_);
    if (keyboard.recordRequests_)
        keyboard.requests_.emplace_back(report.begin(), report.end());
    if (closed_ || !keyboard.plugged_ || interface_ != SimInterface::Command)
        return false;
    if (keyboard.failWrites_ > 0) {
        --keyboard.failWrites_;
        return false;
    }
    keyboard.HandleRequestLocked(report);
    return true;
}

bool SimPort::Read(std::vector<uint8_t>& report, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    SimKeyboard& keyboard = *keyboard_;
    const bool unlimited = timeoutMs < 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(unlimited ? 0 : timeoutMs);
    std::unique_lock lock(keyboard.mutex_);
    for (;;) {
        if (closed_ || !keyboard.plugged_)
            return false;
        const Clock::time_point now = Clock::now();
        if (!queue_.empty() && queue_.front().due <= now) {
            report = std::move(queue_.front().report);
            queue_.pop_front();
            return true;
        }
        if (!unlimited && now >= deadline)
            return false;
        if (!queue_.empty()) {
            const Clock::time_point until
                = unlimited ? queue_.front().due : std::min(deadline, queue_.front().due);
            keyboard.inputReady_.wait_until(lock, until);
        } else if (unlimited) {
            keyboard.inputReady_.wait(lock);
        } else {
            keyboard.inputReady_.wait_until(lock, deadline);
        }
    }
}

std::size_t SimPort::DiscardPending()
{
    std::lock_guard lock(keyboard_->mutex_);
    const auto now = std::chrono::steady_clock::now();
    std::size_t dropped = 0;
    while (!queue_.empty() && queue_.front().due <= now) {
        queue_.pop_front();
        ++dropped;
    }
    return dropped;
}

void SimPort::Close()
{
    {
        std::lock_guard lock(keyboard_->mutex_);
        closed_ = true;
        queue_.clear();
    }
    keyboard_->inputReady_.notify_all();
}

bool SimPort::IsClosed() const
{
    std::lock_guard lock(keyboard_->mutex_);
    return closed_ || !keyboard_->plugged_;
}

} // namespace vexlo::sim
