#pragma once

#include "device/HidBackend.h"
#include "device/ReportDescriptor.h"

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
// Read, Write and DiscardPendingInput may run on other threads while Close is called: Close
// wakes them and they return false. Everything else belongs to one thread at a time.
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
    // object is then closed. overlapped and shareReadOnly
    // are remembered only (every backend works with time-outs and shared access).
    bool Open(const std::string& path, bool wantRead, bool wantWrite, bool overlapped = true,
        bool shareReadOnly = false);
    // Releases the interface; a Read or Write waiting on another thread returns false at once.
    void Close();
    bool IsOpen() const;
    const std::string& Path() const { return path_; }

    // One input report of up to buffer.size() bytes within timeoutMs (negative: no limit).
    // *bytesRead (optional) gets the count, 0 on failure. False on time-out, Close or error.
    bool Read(std::span<uint8_t> buffer, std::size_t* bytesRead, int timeoutMs);
    // One output report within timeoutMs. Same results.
    bool Write(std::span<const uint8_t> report, std::size_t* bytesWritten, int timeoutMs);
    // Throws away the input reports already waiting; does not block. Returns how many.
    std::size_t DiscardPendingInput();

    HidAttributes Attributes() const { return attributes_; }
    HidCaps Capabilities() const { return caps_; }
    // Zero-filled buffer of InputReportByteLength bytes, kept while open.
    std::span<uint8_t> InputReportBuffer() { return inputReport_; }

    // Decodes one input report into the input data items. False when a value usage cannot
    // be read (the report is too short for it).
    bool UnpackInputReport(std::span<const uint8_t> report);
    // First usage of the first input item after UnpackInputReport; 0 when none is active.
    uint16_t FirstInputUsage() const;

private:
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

    mutable std::mutex connectionMutex_;
    std::shared_ptr<HidConnection> connection_;
    std::string path_;
    HidAttributes attributes_;
    HidCaps caps_;
    std::vector<uint8_t> inputReport_;
    InputReportDecoder decoder_;
};

} // namespace vexlo::device
