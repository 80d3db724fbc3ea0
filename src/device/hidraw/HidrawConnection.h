#pragma once

#include "device/HidBackend.h"
#include "device/hidraw/UniqueFd.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vexlo::device::hidraw {

// One opened hidraw node, or a connected SEQPACKET socket standing for one. Read and Write
// wait with poll(2) on the node and on an eventfd that Close signals, so Close from another
// thread ends a waiting call at once; the descriptor is closed only after every waiting call
// has left. A probe connection (opened without access) fails every Read and Write.
class HidrawConnection : public HidConnection {
public:
    // nullptr when the wake-up eventfd cannot be made. prependReportId: the interface uses
    // no report ids, so reads get a 0 in byte 0 to keep "byte 0 is the report id" true.
    static std::unique_ptr<HidrawConnection> Create(UniqueFd fd, bool isSocket, bool canRead, bool canWrite,
        uint16_t vendorId, uint16_t productId, std::vector<uint8_t> descriptor, bool prependReportId);
    ~HidrawConnection() override;

    uint16_t VendorId() const override { return vendorId_; }
    uint16_t ProductId() const override { return productId_; }
    std::vector<uint8_t> ReportDescriptor() const override { return descriptor_; }

    bool Read(std::span<uint8_t> buffer, std::size_t* transferred, int timeoutMs) override;
    bool Write(std::span<const uint8_t> report, std::size_t* transferred, int timeoutMs) override;
    std::size_t DiscardPendingInput() override;
    void Close() override;

private:
    enum class WaitResult { Ready, TimedOut, Closed, Failed };

    HidrawConnection(UniqueFd fd, UniqueFd wake, bool isSocket, bool canRead, bool canWrite,
        uint16_t vendorId, uint16_t productId, std::vector<uint8_t> descriptor, bool prependReportId);
    bool Enter(bool allowed);
    void Leave();
    WaitResult Wait(short events, int timeoutMs);

    UniqueFd fd_;
    UniqueFd wake_;
    const bool isSocket_;
    const bool canRead_;
    const bool canWrite_;
    const uint16_t vendorId_;
    const uint16_t productId_;
    const std::vector<uint8_t> descriptor_;
    const bool prependReportId_;

    std::mutex mutex_;
    std::condition_variable idle_;
    int busy_ = 0;
    bool closed_ = false;
};

} // namespace vexlo::device::hidraw
