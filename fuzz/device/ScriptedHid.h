// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A HidBackend with one interface of the first keyboard model whose report descriptor and
// input reports are given: a hostile USB device as the program's device layer sees it. Each
// Read hands out the next report (false once they are used up); writes are taken and
// dropped; nothing is ever discarded, so every given report is read. Enumerate lists the
// interface `enumerations` times and then fails, and the arrival watch fires at once, so
// that a search loop ends as soon as the reports are used up.
#include "device/HidBackend.h"
#include "device/KeyboardIds.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vexlo::fuzz {

struct Script {
    std::vector<uint8_t> descriptor;
    std::deque<std::vector<uint8_t>> reports;
};

inline std::string ScriptedPath(int interfaceNumber)
{
    char path[64];
    std::snprintf(path, sizeof path, "/dev/hidraw-fuzz#vid_%04x&pid_%04x&mi_%02x",
        device::kModel5004.vendorId, device::kModel5004.productId, interfaceNumber);
    return path;
}

class ScriptedConnection : public device::HidConnection {
public:
    explicit ScriptedConnection(std::shared_ptr<Script> script)
        : script_(std::move(script))
    {
    }
    uint16_t VendorId() const override { return device::kModel5004.vendorId; }
    uint16_t ProductId() const override { return device::kModel5004.productId; }
    std::vector<uint8_t> ReportDescriptor() const override { return script_->descriptor; }
    bool Read(std::span<uint8_t> buffer, std::size_t* transferred, int) override
    {
        *transferred = 0;
        if (closed_ || script_->reports.empty())
            return false;
        const std::vector<uint8_t> report = std::move(script_->reports.front());
        script_->reports.pop_front();
        *transferred = std::min(buffer.size(), report.size());
        std::copy_n(report.begin(), *transferred, buffer.begin());
        return true;
    }
    bool Write(std::span<const uint8_t> report, std::size_t* transferred, int) override
    {
        *transferred = closed_ ? 0 : report.size();
        return !closed_;
    }
    std::size_t DiscardPendingInput() override { return 0; }
    void Close() override { closed_ = true; }

private:
    std::shared_ptr<Script> script_;
    bool closed_ = false;
};

class ImmediateArrivals : public device::ArrivalWatch {
public:
    device::DeviceWait Wait(int, int) override { return device::DeviceWait::Event; }
};

class ScriptedBackend : public device::HidBackend {
public:
    ScriptedBackend(std::string path, Script script, int enumerations = 1)
        : path_(std::move(path))
        , script_(std::make_shared<Script>(std::move(script)))
        , enumerations_(enumerations)
    {
    }
    bool Enumerate(std::vector<device::HidInterfaceInfo>& interfaces) override
    {
        interfaces.clear();
        if (enumerations_-- <= 0)
            return false;
        interfaces.push_back({ path_, device::kModel5004.vendorId, device::kModel5004.productId, 0, 0 });
        return true;
    }
    std::unique_ptr<device::HidConnection> Open(
        const std::string& path, bool, bool, device::OpenFailure* failure) override
    {
        if (failure)
            *failure = path == path_ ? device::OpenFailure::None : device::OpenFailure::Absent;
        return path == path_ ? std::make_unique<ScriptedConnection>(script_) : nullptr;
    }
    std::unique_ptr<device::ArrivalWatch> WatchArrivals() override
    {
        return std::make_unique<ImmediateArrivals>();
    }

private:
    std::string path_;
    std::shared_ptr<Script> script_;
    int enumerations_;
};

} // namespace vexlo::fuzz
