#include "sim/SimHidBackend.h"

#include "device/KeyboardModels.h"

#include <cstdio>

namespace vexlo::sim {

namespace {

// A HID interface of the simulated keyboard, one port behind it.
class SimHidConnection : public device::HidConnection {
public:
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
        const std::span<const uint8_t> bytes = SimKeyboard::ReportDescriptor(port_->Interface());
        return { bytes.begin(), bytes.end() };
    }

    bool Read(std::span<uint8_t> buffer, std::size_t* transferred, int timeoutMs) override
    {
        *transferred = 0;
        if (!canRead_)
            return false;
        std::vector<uint8_t> report;
        if (!port_->Read(report, timeoutMs))
            return false;
        const std::size_t count = std::min(report.size(), buffer.size());
        std::copy_n(report.begin(), count, buffer.begin());
        *transferred = count;
        return true;
    }

    bool Write(std::span<const uint8_t> report, std::size_t* transferred, int /*timeoutMs*/) override
    {
        *transferred = 0;
        if (!canWrite_ || !port_->Write(report))
            return false;
        *transferred = report.size();
        return true;
    }

    std::size_t DiscardPendingInput() override { return port_->DiscardPending(); }

    void Close() override { port_->Close(); }

private:
    std::shared_ptr<SimKeyboard> keyboard_;
    std::unique_ptr<SimPort> port_;
    const bool canRead_;
    const bool canWrite_;
    const uint16_t vendorId_;
    const uint16_t productId_;
};

std::string InterfacePath(std::size_t n, const SimKeyboard& keyboard, int interfaceNumber)
{
    char text[64];
    std::snprintf(text, sizeof text, "sim/%zu/vid_%04X&pid_%04X&mi_%02d", n, keyboard.VendorId(),
        keyboard.ProductId(), interfaceNumber);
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
    return keyboards_.size() - 1;
}

void SimHidBackend::AddForeignInterface(const device::HidInterfaceInfo& info)
{
    std::lock_guard lock(mutex_);
    foreign_.push_back(info);
}

std::string SimHidBackend::CommandPath(std::size_t n, const SimKeyboard& keyboard)
{
    return InterfacePath(n, keyboard, 0);
}

std::string SimHidBackend::EventPath(std::size_t n, const SimKeyboard& keyboard)
{
    return InterfacePath(n, keyboard, 1);
}

bool SimHidBackend::Enumerate(std::vector<device::HidInterfaceInfo>& interfaces)
{
    interfaces.clear();
    if (enumerateFails_.load())
        return false;
    std::lock_guard lock(mutex_);
    for (const device::HidInterfaceInfo& info : foreign_)
        interfaces.push_back(info);
    for (std::size_t n = 0; n < keyboards_.size(); ++n) {
        const SimKeyboard& keyboard = *keyboards_[n];
        if (!keyboard.IsPlugged())
            continue;
        interfaces.push_back({ CommandPath(n, keyboard), keyboard.VendorId(), keyboard.ProductId(),
            device::kCommandUsagePage, device::kCommandUsage });
        interfaces.push_back({ EventPath(n, keyboard), keyboard.VendorId(), keyboard.ProductId(),
            device::kEventUsagePage, device::kEventUsage });
    }
    return true;
}

std::unique_ptr<device::HidConnection> SimHidBackend::Open(
    const std::string& path, bool wantRead, bool wantWrite)
{
    std::shared_ptr<SimKeyboard> keyboard;
    SimInterface interface = SimInterface::Command;
    {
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
    std::unique_ptr<SimPort> port = keyboard->OpenPort(interface);
    if (!port)
        return nullptr;
    ++openCount_;
    return std::make_unique<SimHidConnection>(std::move(keyboard), std::move(port), wantRead, wantWrite);
}

} // namespace vexlo::sim
