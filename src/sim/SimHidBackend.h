// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/HidBackend.h"
#include "sim/SimKeyboard.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexlo::sim {

// A HidBackend over simulated keyboards, in-process. Each plugged keyboard shows its two
// interfaces with paths "sim/<n>/vid_XXXX&pid_XXXX&mi_00" (command) and "...&mi_01" (event),
// or, when both collections share one node, "...&mi_00&col01" (event) and "...&mi_00&col02"
// (command). Thread-safe.
class SimHidBackend : public device::HidBackend {
public:
    SimHidBackend() = default;
    explicit SimHidBackend(std::shared_ptr<SimKeyboard> keyboard);

    // Adds a keyboard; returns its number n in the paths.
    std::size_t AddKeyboard(std::shared_ptr<SimKeyboard> keyboard);
    // Adds an interface that is listed but cannot be opened (another HID device).
    void AddForeignInterface(const device::HidInterfaceInfo& info);
    // Makes Enumerate fail (false, empty list) while set.
    void SetEnumerateFails(bool fails) { enumerateFails_.store(fails); }
    // Number of successful Open calls so far.
    std::size_t OpenCount() const { return openCount_.load(); }
    // Makes every Open of a keyboard's interfaces fail with this reason while it is not None
    // (a node the user has no access to, say).
    void SetOpenFailure(device::OpenFailure failure) { openFailure_.store(failure); }

    static std::string CommandPath(std::size_t n, const SimKeyboard& keyboard);
    static std::string EventPath(std::size_t n, const SimKeyboard& keyboard);

    bool Enumerate(std::vector<device::HidInterfaceInfo>& interfaces) override;
    // No access asked: a probe that succeeds while the keyboard is plugged.
    std::unique_ptr<device::HidConnection> Open(const std::string& path, bool wantRead, bool wantWrite,
        device::OpenFailure* failure = nullptr) override;
    // The descriptor of the interface the path names; empty for any other path.
    std::vector<uint8_t> ReportDescriptorOf(const std::string& path) override;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<SimKeyboard>> keyboards_;
    std::vector<device::HidInterfaceInfo> foreign_;
    std::atomic<bool> enumerateFails_ { false };
    std::atomic<std::size_t> openCount_ { 0 };
    std::atomic<device::OpenFailure> openFailure_ { device::OpenFailure::None };
};

} // namespace vexlo::sim
