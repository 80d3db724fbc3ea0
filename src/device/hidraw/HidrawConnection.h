// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/HidBackend.h"
#include "device/hidraw/UniqueFd.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vexlo::device::hidraw {

// One opened hidraw node, or a connected SEQPACKET socket standing for one. Read and Write
// wait with poll(2) on the node and on an eventfd that Close signals, so Close from another
// thread ends a waiting call at once; the descriptors are closed only after every waiting
// call has left. A probe connection (opened without access) fails every Read and Write.
// The node's lock is flock(2) on the node itself, or on the lock file beside a socket node;
// the change counters are kept in that lock file, or in a file of the user's runtime folder
// for a kernel node.
class HidrawConnection : public HidConnection {
public:
    struct Setup {
        UniqueFd fd; // the node, or the connected socket
        UniqueFd lockFd; // what flock(2) is taken on; none: the node itself
        // The change counters' file (8 bytes little-endian per ChangeArea, in its order; a
        // shorter file has zeros for the rest); none with a path: the lock file.
        UniqueFd countFd;
        std::string countPath; // empty: the node keeps no counter
        bool isSocket = false;
        bool canRead = false;
        bool canWrite = false;
        uint16_t vendorId = 0;
        uint16_t productId = 0;
        std::vector<uint8_t> descriptor;
        // The interface uses no report ids, so reads get a 0 in byte 0 to keep "byte 0 is
        // the report id" true.
        bool prependReportId = false;
    };

    // nullptr when setup has no node or the wake-up eventfd cannot be made.
    static std::unique_ptr<HidrawConnection> Create(Setup setup);
    ~HidrawConnection() override;

    uint16_t VendorId() const override { return setup_.vendorId; }
    uint16_t ProductId() const override { return setup_.productId; }
    std::vector<uint8_t> ReportDescriptor() const override { return setup_.descriptor; }

    bool Read(std::span<uint8_t> buffer, std::size_t* transferred, int timeoutMs) override;
    bool Write(std::span<const uint8_t> report, std::size_t* transferred, int timeoutMs) override;
    std::size_t DiscardPendingInput() override;
    // Retries flock(LOCK_EX | LOCK_NB) with a growing pause (0.1 ms to 4 ms) until it is
    // taken, the time-out passes (Busy) or Close comes (Failed).
    LockResult LockExclusive(int timeoutMs) override;
    void UnlockExclusive() override;
    std::string LockHolder() const override;
    std::optional<ChangeCounts> ReadChangeCounts() override;
    bool StoreChangeCounts(const ChangeCounts& counts) override;
    std::string ChangeCountPath() const override { return setup_.countPath; }
    // Polls the node for hang-up only (POLLHUP/POLLERR: the kernel's node after an unplug, a
    // socket whose server closed it), so input stays for the readers.
    DeviceWait WaitForRemoval(int stopFd, int timeoutMs) override;
    void Close() override;

private:
    enum class WaitResult { Ready, TimedOut, Closed, Failed };

    HidrawConnection(Setup setup, UniqueFd wake);
    bool Enter(bool allowed) const;
    void Leave() const;
    WaitResult Wait(short events, int timeoutMs);
    int LockFd() const { return setup_.lockFd ? setup_.lockFd.get() : setup_.fd.get(); }
    int CountFd() const;

    Setup setup_;
    UniqueFd wake_;

    mutable std::mutex mutex_;
    mutable std::condition_variable idle_;
    mutable int busy_ = 0;
    bool closed_ = false;
};

} // namespace vexlo::device::hidraw
