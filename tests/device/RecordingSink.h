// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/PresenceSink.h"

#include "device/HidrawTestTree.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace vexlo::test {

// Records what the device threads tell the main window, as short strings in arrival order:
// "sync", "removed", "hide", "show", "timer 1053", "icon 141", "matrix".
class RecordingSink : public device::PresenceSink {
public:
    void ProfileSync() override { Add("sync"); }
    void KeyboardRemoved() override { Add("removed"); }
    void HideMain() override { Add("hide"); }
    void ShowMain() override { Add("show"); }
    void StartTimer(int timerId) override { Add("timer " + std::to_string(timerId)); }
    void SetTrayIcon(int icon) override { Add("icon " + std::to_string(icon)); }
    void AskDefaultMatrix() override { Add("matrix"); }
    // Kept apart from the events: "absent", "no access <path>", "not supported <path>", "failed <path>".
    void KeyboardNotFound(device::OpenFailure reason, const std::string& path) override
    {
        static constexpr const char* kNames[] = { "none", "absent", "no access", "not supported", "failed" };
        std::lock_guard lock(mutex_);
        notFound_.push_back(kNames[static_cast<int>(reason)] + (path.empty() ? "" : " " + path));
    }
    std::vector<std::string> NotFound() const
    {
        std::lock_guard lock(mutex_);
        return notFound_;
    }

    std::vector<std::string> Events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::size_t Count(const std::string& event) const
    {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event));
    }
    bool WaitFor(const std::string& event, std::size_t times = 1)
    {
        return WaitUntil([&] { return Count(event) >= times; });
    }
    void Clear()
    {
        std::lock_guard lock(mutex_);
        events_.clear();
    }

private:
    void Add(std::string event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::string> notFound_;
};

} // namespace vexlo::test
