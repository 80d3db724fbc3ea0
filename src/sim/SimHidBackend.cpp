// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/SimHidBackend.h"

#include "device/KeyboardModels.h"

#include <cstdio>

namespace vexlo::sim {

namespace {

// A HID interface of the simulated keyboard, one port behind it.
class SimHidConnection : public device::HidConnection {
public:
    // The ids are read once, at opening, so a later SetReportedIds does not change an open
    // connection. They come through the member keyboard_, declared before them and so already set,
    // because the parameter has been moved from.
    SimHidConnection(
        std::shared_ptr<SimKeyboard> keyboard, std::unique_ptr<SimPort> port, bool canRead, bool canWrite)
        : keyboard_(std::move(keyboard))
        , port_(std::move(port))
        , canRead_(canRead)
        , canWrite_(canWrite)
        , vendorId_(keyboard_->ReportedVendorId())
        , productId_(keyboard_->ReportedProductId())
    {
    }
    ~SimHidConnection() override { port_->Close(); }

    uint16_t VendorId() const override { return vendorId_; }
    uint16_t ProductId() const override { return productId_; }

    std::vector<uint8_t> ReportDescriptor() const override
    {
        // Describes the whole node, so on a shared node the result holds both collections,
        // whichever one was opened.
        return keyboard_->NodeDescriptor(port_->Interface());
    }

    bool Read(std::span<uint8_t> buffer, std::size_t* transferred, int timeoutMs) override
    {
        *transferred = 0;
        // Fails at once, without waiting for the timeout.
        if (!canRead_)
            return false;
        std::vector<uint8_t> report;
        if (!port_->Read(report, timeoutMs))
            return false;
        // A report longer than the buffer is cut, and its remaining bytes are lost, not kept for
        // the next read.
        const std::size_t count = std::min(report.size(), buffer.size());
        std::copy_n(report.begin(), count, buffer.begin());
        *transferred = count;
        return true;
    }

    // A report counts as written whole or not at all; transferred stays 0 on failure.
    bool Write(std::span<const uint8_t> report, std::size_t* transferred, int /*timeoutMs*/) override
    {
        *transferred = 0;
        if (!canWrite_ || !port_->Write(report))
            return false;
        *transferred = report.size();
        return true;
    }

    std::size_t DiscardPendingInput() override { return port_->DiscardPending(); }

    device::LockResult LockExclusive(int timeoutMs) override
    {
        // A failed lock is reported as Failed when the port is closed, and otherwise as Busy,
        // where another try can still succeed.
        if (port_->Lock(timeoutMs))
            return device::LockResult::Locked;
        return port_->IsClosed() ? device::LockResult::Failed : device::LockResult::Busy;
    }
    void UnlockExclusive() override { port_->Unlock(); }

    void Close() override { port_->Close(); }

private:
    std::shared_ptr<SimKeyboard> keyboard_;
    std::unique_ptr<SimPort> port_;
    const bool canRead_;
    const bool canWrite_;
    const uint16_t vendorId_;
    const uint16_t productId_;
};

// With n 0 and ids 1A2B and 3C4D, the event interface is "sim/0/vid_1A2B&pid_3C4D&mi_01" on its
// own node and "sim/0/vid_1A2B&pid_3C4D&mi_00&col01" on a shared one. The path uses VendorId and
// ProductId, whereas an open connection answers with the reported ids, so the two can differ.
std::string InterfacePath(std::size_t n, const SimKeyboard& keyboard, SimInterface interface)
{
    // Large enough for any n: 20 digits make a path of 54 characters plus the terminator.
    char text[64];
    if (keyboard.NodeLayout() == SimNodeLayout::OneNode)
        std::snprintf(text, sizeof text, "sim/%zu/vid_%04X&pid_%04X&mi_00&col%02d", n, keyboard.VendorId(),
            keyboard.ProductId(), interface == SimInterface::Event ? 1 : 2);
    else
        std::snprintf(text, sizeof text, "sim/%zu/vid_%04X&pid_%04X&mi_%02zu", n, keyboard.VendorId(),
            keyboard.ProductId(), keyboard.NodeOf(interface));
    return text;
}

} // namespace

SimHidBackend::SimHidBackend(std::shared_ptr<SimKeyboard> keyboard)
{
    AddKeyboard(std::move(keyboard));
}

std::size_t SimHidBackend::AddKeyboard(std::shared_ptr<SimKeyboard> keyboard)
{
    std::lock_guard lock(mutex_);
    keyboards_.push_back(std::move(keyboard));
    // The index serves as the number in the paths. Keyboards are never taken out of the list, so a
    // number stays valid for the life of the backend.
    return keyboards_.size() - 1;
}

void SimHidBackend::AddForeignInterface(const device::HidInterfaceInfo& info)
{
    std::lock_guard lock(mutex_);
    foreign_.push_back(info);
}

std::string SimHidBackend::CommandPath(std::size_t n, const SimKeyboard& keyboard)
{
    return InterfacePath(n, keyboard, SimInterface::Command);
}

std::string SimHidBackend::EventPath(std::size_t n, const SimKeyboard& keyboard)
{
    return InterfacePath(n, keyboard, SimInterface::Event);
}

bool SimHidBackend::Enumerate(std::vector<device::HidInterfaceInfo>& interfaces)
{
    // Cleared before the failure check, so a failed call leaves no entries from an earlier one.
    interfaces.clear();
    if (enumerateFails_.load())
        return false;
    std::lock_guard lock(mutex_);
    for (const device::HidInterfaceInfo& info : foreign_)
        interfaces.push_back(info);
    for (std::size_t n = 0; n < keyboards_.size(); ++n) {
        const SimKeyboard& keyboard = *keyboards_[n];
        // An unplugged keyboard is not listed but keeps its place, so the numbers of the others do
        // not shift.
        if (!keyboard.IsPlugged())
            continue;
        const device::HidInterfaceInfo command { CommandPath(n, keyboard), keyboard.VendorId(),
            keyboard.ProductId(), device::kCommandUsagePage, device::kCommandUsage };
        const device::HidInterfaceInfo event { EventPath(n, keyboard), keyboard.VendorId(),
            keyboard.ProductId(), device::kEventUsagePage, device::kEventUsage };
        // A shared node lists its collections in descriptor order, the consumer one first.
        const bool oneNode = keyboard.NodeLayout() == SimNodeLayout::OneNode;
        interfaces.push_back(oneNode ? event : command);
        interfaces.push_back(oneNode ? command : event);
    }
    return true;
}

// Answers for a single interface, even on a shared node, where an open connection's
// ReportDescriptor returns both collections. It does not ask whether the keyboard is plugged.
std::vector<uint8_t> SimHidBackend::ReportDescriptorOf(const std::string& path)
{
    std::lock_guard lock(mutex_);
    for (std::size_t n = 0; n < keyboards_.size(); ++n) {
        const SimKeyboard& keyboard = *keyboards_[n];
        for (const SimInterface which : { SimInterface::Command, SimInterface::Event })
            if (path
                == (which == SimInterface::Command ? CommandPath(n, keyboard) : EventPath(n, keyboard))) {
                const auto bytes = SimKeyboard::ReportDescriptor(which);
                return { bytes.begin(), bytes.end() };
            }
    }
    return {};
}

std::unique_ptr<device::HidConnection> SimHidBackend::Open(
    const std::string& path, bool wantRead, bool wantWrite, device::OpenFailure* failure)
{
    device::OpenFailure scratch = device::OpenFailure::None;
    device::OpenFailure& why = failure ? *failure : scratch;
    // Absent is the answer until something else is known. It stands for an unknown path, a foreign
    // interface and an unplugged keyboard alike.
    why = device::OpenFailure::Absent;
    std::shared_ptr<SimKeyboard> keyboard;
    SimInterface interface = SimInterface::Command;
    {
        // The lock covers only the search. The shared pointer taken here keeps the keyboard alive
        // afterwards, and OpenPort runs under the keyboard's own lock without this one being held.
        std::lock_guard lock(mutex_);
        for (std::size_t n = 0; n < keyboards_.size() && !keyboard; ++n) {
            if (path == CommandPath(n, *keyboards_[n])) {
                keyboard = keyboards_[n];
            } else if (path == EventPath(n, *keyboards_[n])) {
                keyboard = keyboards_[n];
                interface = SimInterface::Event;
            }
        }
    }
    if (!keyboard)
        return nullptr;
    // Checked after the path search, so an unknown path still reports Absent, and before OpenPort,
    // so a refused call registers no port.
    if (const device::OpenFailure refused = openFailure_.load(); refused != device::OpenFailure::None) {
        why = refused;
        return nullptr;
    }
    std::unique_ptr<SimPort> port = keyboard->OpenPort(interface);
    if (!port)
        return nullptr;
    why = device::OpenFailure::None;
    ++openCount_;
    return std::make_unique<SimHidConnection>(std::move(keyboard), std::move(port), wantRead, wantWrite);
}

} // namespace vexlo::sim
