// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/HidBackend.h"
#include "device/ReportDescriptor.h"

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexlo::device {

struct HidAttributes {
    uint16_t VendorID = 0;
    uint16_t ProductID = 0;
};

// One HID interface of the keyboard over a HidBackend: the path list of the last
// enumeration, and at most one opened interface with what was learnt when it was opened.
// Read, Write, DiscardPendingInput, the lock and the accessors of what was learnt may run on
// other threads while Close is called: Close wakes the waiting calls and they return false.
// Enumeration, Open and InputReportBuffer belong to one thread at a time.
class CHidDevice {
public:
    // Longest path kept, in characters, terminator not counted; longer paths are refused.
    static constexpr std::size_t kMaxPathLength = 259;

    explicit CHidDevice(HidBackend& backend);
    ~CHidDevice();
    CHidDevice(const CHidDevice&) = delete;
    CHidDevice& operator=(const CHidDevice&) = delete;

    // Rebuilds the path list and resets the cursor. False (and an empty list) when the
    // system's device list cannot be read; no interfaces present is success.
    bool Enumerate();
    // The next path of the list and advances the cursor; nullopt when exhausted or never built.
    std::optional<std::string> NextPath();
    void FreePaths();
    // What the last enumeration saw of each interface (same order as the paths).
    const std::vector<HidInterfaceInfo>& EnumeratedInterfaces() const { return interfaces_; }

    // Closes anything open, then opens path. The capabilities are those of the top-level
    // collection the path names with "&colNN" (the first when it names none). False when it
    // cannot be opened, its report descriptor cannot be parsed or lacks that collection; the
    // object is then closed and LastOpenFailure says why. overlapped and shareReadOnly are
    // remembered only (every backend works with time-outs and shared access).
    bool Open(const std::string& path, bool wantRead, bool wantWrite, bool overlapped = true,
        bool shareReadOnly = false);
    // Why the last Open failed; None after a successful one.
    OpenFailure LastOpenFailure() const;
    // Releases the interface; a Read or Write waiting on another thread returns false at once.
    void Close();
    bool IsOpen() const;
    std::string Path() const;
    // How many Open calls have been made: tells a re-open of the same path from the same open.
    uint64_t OpenCount() const { return openCount_.load(); }

    // One input report of the opened collection, of up to buffer.size() bytes, within
    // timeoutMs (negative: no limit). When the node carries several collections (report ids),
    // reports of the others are skipped and the wait goes on until the time-out. *bytesRead
    // (optional) gets the count, 0 on failure. False on time-out, Close or error.
    bool Read(std::span<uint8_t> buffer, std::size_t* bytesRead, int timeoutMs);
    // One output report within timeoutMs. Same results.
    bool Write(std::span<const uint8_t> report, std::size_t* bytesWritten, int timeoutMs);
    // Throws away the input reports already waiting; does not block. Returns how many.
    std::size_t DiscardPendingInput();
    // Waits for the opened interface's removal without taking input (HidConnection's
    // WaitForRemoval); Unsupported when nothing is open.
    DeviceWait WaitForRemoval(int stopFd, int timeoutMs);

    // Takes the opened node's advisory lock shared with other programs (see HidConnection),
    // waiting up to timeoutMs. Busy: *holder (optional) names the program holding it when
    // that can be known. Failed when nothing is open or the node offers no lock.
    LockResult LockExclusive(int timeoutMs, std::string* holder = nullptr);
    // Releases the lock LockExclusive took, even when the interface was re-opened meanwhile.
    void UnlockExclusive();
    // The change counters beside the lock LockExclusive took (HidConnection's); nullopt /
    // false when no lock is held or the node keeps none.
    std::optional<ChangeCounts> ReadChangeCounts();
    bool StoreChangeCounts(const ChangeCounts& counts);
    // The file of the opened interface's change counters; empty when none.
    std::string ChangeCountPath() const;

    HidAttributes Attributes() const;
    HidCaps Capabilities() const;
    // The opened top-level collection as its report descriptor describes it.
    HidCollection Collection() const;
    // Zero-filled buffer of InputReportByteLength bytes, made by Open. Close from another
    // thread leaves it allocated until the next Open, so a reader never writes freed memory.
    std::span<uint8_t> InputReportBuffer() { return inputReport_; }

    // A copy of the opened collection's input decoder, for a reader that decodes on its own
    // thread without racing Close.
    InputReportDecoder Decoder() const;
    // Decodes one input report into the input data items. False when a value usage cannot
    // be read (the report is too short for it).
    bool UnpackInputReport(std::span<const uint8_t> report);
    // First usage of the first input item after UnpackInputReport; 0 when none is active.
    uint16_t FirstInputUsage() const;

private:
    // The report ids that belong to the opened collection; inactive when the descriptor uses
    // none (one collection, every report is its own).
    struct ReportIdFilter {
        bool active = false;
        std::bitset<256> ids;
        bool Accepts(uint8_t id) const { return !active || ids.test(id); }
    };
    std::shared_ptr<HidConnection> Connection() const;

    HidBackend& backend_;
    std::vector<std::string> paths_;
    std::vector<HidInterfaceInfo> interfaces_;
    std::size_t cursor_ = 0;
    bool pathsBuilt_ = false;

    bool wantRead_ = false;
    bool wantWrite_ = false;
    bool overlapped_ = true;
    bool shareReadOnly_ = false;

    OpenFailure lastOpenFailure_ = OpenFailure::None;
    std::atomic<uint64_t> openCount_ { 0 };
    std::vector<uint8_t> inputReport_;

    mutable std::mutex connectionMutex_; // guards everything below
    std::shared_ptr<HidConnection> connection_;
    std::shared_ptr<HidConnection> lockedConnection_;
    std::string path_;
    HidAttributes attributes_;
    HidCaps caps_;
    HidCollection collection_;
    ReportIdFilter filter_;
    InputReportDecoder decoder_;
};

} // namespace vexlo::device
