#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vexlo::device {

// Identity of one HID interface as the enumerator sees it. The path carries "vid_XXXX" and
// "pid_XXXX" (four hex digits each) so that ids can be read from the path before opening.
struct HidInterfaceInfo {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t usagePage = 0; // top-level (first application) collection
    uint16_t usage = 0;
};

// Why an interface could not be opened.
enum class OpenFailure : uint8_t {
    None,
    Absent, // no such node or interface entry (unplugged, or not a HID node of this backend)
    NoAccess, // the node is there but this user may not open it (EACCES, EPERM)
    NotSupported, // opened, but its report descriptor lacks the collection asked for
    Failed, // any other error
};

// Outcome of waiting for an interface's lock.
enum class LockResult : uint8_t {
    Locked,
    Busy, // another open of the node held it for the whole wait
    Failed, // closed meanwhile, or the lock cannot be taken at all
};

// One opened interface. Read and Write move exactly one report; byte 0 is the report id.
// Close may be called from another thread while Read or Write waits: the wait ends at once
// and returns false. Every call after Close fails without blocking.
class HidConnection {
public:
    virtual ~HidConnection() = default;

    // Vendor and product id reported by the device itself (may differ from the path's).
    virtual uint16_t VendorId() const = 0;
    virtual uint16_t ProductId() const = 0;

    // The raw HID report descriptor of the interface; empty when it cannot be read.
    virtual std::vector<uint8_t> ReportDescriptor() const = 0;

    // Waits up to timeoutMs (negative: no limit) for one input report and copies up to
    // buffer.size() bytes of it. Returns true with *transferred set when a report arrived;
    // false with *transferred = 0 on time-out, Close, or an error.
    virtual bool Read(std::span<uint8_t> buffer, std::size_t* transferred, int timeoutMs) = 0;

    // Sends one report, waiting up to timeoutMs for the device to take it. Same results.
    virtual bool Write(std::span<const uint8_t> report, std::size_t* transferred, int timeoutMs) = 0;

    // Throws away every input report already waiting, without blocking. Returns how many.
    virtual std::size_t DiscardPendingInput() = 0;

    // Takes the node's exclusive advisory lock, which every open of the node honours, also
    // those of other programs and users. Waits up to timeoutMs (negative: no limit); Close
    // ends the wait with Failed. Not re-entrant. An interface that nobody else can reach
    // needs no lock: the default is Locked at once.
    virtual LockResult LockExclusive(int /*timeoutMs*/) { return LockResult::Locked; }
    virtual void UnlockExclusive() { }
    // The program holding the lock, "name (process N)"; empty when it cannot be known.
    virtual std::string LockHolder() const { return {}; }

    // Releases the interface; wakes a waiting Read or Write. Safe from any thread, idempotent.
    virtual void Close() = 0;
};

// A source of HID interfaces: the Linux hidraw tree, or a simulated keyboard in-process.
class HidBackend {
public:
    virtual ~HidBackend() = default;

    // Lists the HID interfaces present now. Returns false (and an empty list) when the
    // system's device list cannot be read; no interfaces is success with an empty list.
    virtual bool Enumerate(std::vector<HidInterfaceInfo>& interfaces) = 0;

    // Opens the interface at path with the access asked for; nullptr when it cannot be
    // opened, with the reason in *failure (optional; None on success).
    virtual std::unique_ptr<HidConnection> Open(
        const std::string& path, bool wantRead, bool wantWrite, OpenFailure* failure = nullptr)
        = 0;
};

} // namespace vexlo::device
