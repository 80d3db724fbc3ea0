// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// Where a HID interface's device sits on the USB bus, as the system describes it. Empty
// fields when it cannot be told (not a USB device, or a backend without a bus).
struct UsbPlace {
    std::string serial; // the device's serial number string, as it gives it (may be blank)
    std::string port; // the USB port path of the device ("1-3.2": bus 1, port 3, then port 2)
    bool operator==(const UsbPlace&) const = default;
};

// Why an interface could not be opened.
enum class OpenFailure : uint8_t {
    None,
    Absent, // no such node or interface entry (unplugged, or not a HID node of this backend)
    NoAccess, // the node is there but this user may not open it (EACCES, EPERM)
    NotSupported, // opened, but its report descriptor lacks the collection asked for
    Failed, // any other error
};

// What a program wrote to the keyboard, counted apart so that a reader follows only what
// concerns it: a lighting program's frames need not make the window read its key maps again.
enum class ChangeArea : uint8_t {
    Settings, // the status block (active profile) and the lighting records
    Assignments, // key maps and the macro area
    KeyColours, // the key-colour pages
};
inline constexpr std::size_t kChangeAreaCount = 3;
using ChangeCounts = std::array<uint64_t, kChangeAreaCount>;

// Outcome of waiting for an interface's lock.
enum class LockResult : uint8_t {
    Locked,
    Busy, // another open of the node held it for the whole wait
    Failed, // closed meanwhile, or the lock cannot be taken at all
};

// What a wait for a device event ended with.
enum class DeviceWait : uint8_t {
    Event, // the device went away, or an interface may have arrived
    Stopped, // the stop descriptor became readable
    TimedOut,
    Unsupported, // this source cannot tell: the caller probes on a timer instead
};

// Tells when HID interfaces may have arrived: a new node, or new access rights on one.
class ArrivalWatch {
public:
    virtual ~ArrivalWatch() = default;
    // Blocks until an arrival (Event, after reading everything pending), until stopFd is
    // readable (Stopped) or timeoutMs passes (TimedOut; negative: no limit). Arrivals since
    // the watch was made count, so none is lost between a scan and the next wait.
    virtual DeviceWait Wait(int stopFd, int timeoutMs) = 0;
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

    // The change counters kept beside the node's lock: every program that wrote to the
    // keyboard moves the counter of each area it wrote before letting the lock go, so the next
    // holder can tell that someone else wrote. Read and store them with the lock held.
    // nullopt / false when this node keeps none; the file that holds them (for watching) is
    // empty then.
    virtual std::optional<ChangeCounts> ReadChangeCounts() { return std::nullopt; }
    virtual bool StoreChangeCounts(const ChangeCounts& /*counts*/) { return false; }
    virtual std::string ChangeCountPath() const { return {}; }

    // Blocks, taking no input, until the device is gone (Event), stopFd is readable
    // (Stopped) or timeoutMs passes (TimedOut; negative: no limit). Unsupported at once when
    // the connection cannot tell a removal or is closed; Close ends the wait the same way.
    virtual DeviceWait WaitForRemoval(int /*stopFd*/, int /*timeoutMs*/) { return DeviceWait::Unsupported; }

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

    // A watch for arriving interfaces; make it before the scan it is to follow. nullptr when
    // the backend cannot tell arrivals (the caller scans on a timer).
    virtual std::unique_ptr<ArrivalWatch> WatchArrivals() { return nullptr; }

    // Where the device of an enumerated interface sits on the bus. Reads the system's device
    // description only; opens nothing. Empty fields when it cannot be told.
    virtual UsbPlace UsbPlaceOf(const std::string& /*path*/) { return {}; }

    // The raw report descriptor of an enumerated interface's node (all its collections), as
    // the system describes it; opens nothing. Empty when it cannot be read.
    virtual std::vector<uint8_t> ReportDescriptorOf(const std::string& /*path*/) { return {}; }
};

} // namespace vexlo::device
