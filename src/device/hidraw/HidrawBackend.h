// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/HidBackend.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vexlo::device::hidraw {

// Environment variable naming a folder that replaces both /sys and /dev:
// DIR/class/hidraw holds the interfaces, DIR/dev their device nodes.
inline constexpr const char* kRootEnvironmentVariable = "VEXLO_HIDRAW_ROOT";
// A node that is a socket is locked through the file of its name with this suffix.
inline constexpr const char* kLockFileSuffix = ".lock";
// A kernel node's change counter: $XDG_RUNTIME_DIR/vexlo/<node name> with this suffix.
inline constexpr const char* kChangeCountSuffix = ".changes";
// Where the system's interfaces and nodes are.
inline constexpr const char* kSystemClassDir = "/sys/class/hidraw";
inline constexpr const char* kSystemDevDir = "/dev";

// Bus, vendor and product of a HID device, as its uevent "HID_ID=bbbb:vvvvvvvv:pppppppp"
// line or its device folder name "bbbb:vvvv:pppp.nnnn" gives them.
struct HidId {
    uint32_t bus = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

// Finds the HID_ID line in uevent text; nullopt when missing or malformed.
std::optional<HidId> ParseUeventHidId(std::string_view uevent);
// The USB interface number of a uevent's HID_PHYS line ("usb-0000:00:14.0-1/input1" gives 1);
// 0 when the line is missing or names none in 0..255.
int ParseUeventInterfaceNumber(std::string_view uevent);
// Reads a HID device folder name ("0003:0C45:5004.0001"); nullopt when it is not one.
std::optional<HidId> ParseHidDeviceName(std::string_view name);

// The Linux hidraw HidBackend. Enumeration walks <classDir>/* (each entry an interface with
// device/uevent and device/report_descriptor); device nodes are <devDir>/<entry name>.
// A node that is a Unix SEQPACKET socket is connected instead of opened (one message is one
// report); its mode bits refuse every user alike, root too, as a kernel node refuses a user
// its udev rule left out; its lock is flock(2) on "<node>.lock" instead of on the node; that file also
// keeps the node's change counter. Enumerated paths look like
// "<devDir>/hidraw3#vid_0c45&pid_5004&mi_01", with
// "&colNN" added per top-level collection when a descriptor has several. Thread-safe.
class HidrawBackend : public HidBackend {
public:
    HidrawBackend(std::string classDir, std::string devDir);

    const std::string& ClassDir() const { return classDir_; }
    const std::string& DevDir() const { return devDir_; }

    // Lists the interfaces whose uevent names a HID id and whose descriptor parses, in node
    // order. A missing class folder is success with no interfaces; false only when the
    // folder exists but cannot be read. Does not open any device node.
    bool Enumerate(std::vector<HidInterfaceInfo>& interfaces) override;

    // Opens a path handed out by Enumerate (or the same path with its letters' case changed
    // after the node name). Asking for no access checks that the node still exists and opens
    // nothing. Nodes outside devDir, or without an interface entry, are never opened (Absent).
    // nullptr on any failure, with NoAccess when the system refuses this user (EACCES, EPERM).
    std::unique_ptr<HidConnection> Open(
        const std::string& path, bool wantRead, bool wantWrite, OpenFailure* failure = nullptr) override;

    // The system's tree (/sys/class/hidraw and /dev) is watched through udev when its daemon
    // runs; any other tree, or the system's without udev, through inotify on devDir.
    // nullptr when neither works.
    std::unique_ptr<ArrivalWatch> WatchArrivals() override;

    // The USB device above the interface's HID device in the class tree: the first folder
    // upwards holding "idVendor" gives the port (its name) and the serial (its "serial" file,
    // else the uevent's HID_UNIQ).
    UsbPlace UsbPlaceOf(const std::string& path) override;
    // The node's device/report_descriptor.
    std::vector<uint8_t> ReportDescriptorOf(const std::string& path) override;

    // The node name ("hidraw3") a path refers to; empty when the path is not one of ours.
    std::string NodeNameFromPath(std::string_view path) const;

private:
    std::string classDir_;
    std::string devDir_;
};

// The hidraw backend of the system (/sys/class/hidraw, /dev), or of $VEXLO_HIDRAW_ROOT when
// that is set and not empty.
std::unique_ptr<HidrawBackend> MakeHidrawBackend();
// The hidraw backend of a tree under root (root/class/hidraw, root/dev).
std::unique_ptr<HidrawBackend> MakeHidrawBackend(const std::string& root);

} // namespace vexlo::device::hidraw
