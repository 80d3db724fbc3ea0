// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/Commands.h"
#include "device/HidBackend.h"
#include "session/FirmwareCheck.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexlo::device {
class DeviceLink;
}

namespace vexlo::session {

// The outcome of one step between the keyboard and the program.
enum class DoctorResult : uint8_t {
    Ok,
    Failed,
    Skipped, // not checked: an earlier step failed
    Note, // told for information; never a failure
};

// One step: its name ("usb", "nodes", "interface", "access", "holder", "status", "firmware",
// "desktop"), its outcome, what was found, and for a failure what fixes it.
struct DoctorStep {
    std::string name;
    DoctorResult result = DoctorResult::Ok;
    std::string text;
    std::string fix;
};

// What the desktop offers the program, as far as it can be told from outside the window.
struct DesktopFacts {
    std::string sessionType; // "x11", "wayland", or "" (no graphical session)
    std::string desktop; // $XDG_CURRENT_DESKTOP
    bool programRunning = false; // the window program answers on its instance socket
    // The focus source automatic switching uses: the running program's own word, else the
    // one it would choose here.
    std::string focusSource;
    std::optional<bool> tray; // a tray shows the program's icon (running program only)
    std::optional<bool> busNameOwned; // the program holds its session bus name (ditto)
};

// The facts of this process's environment; the running program's note (beside its instance
// socket) gives what only it can know. programRunning: whether it answers.
DesktopFacts ReadDesktopFacts(bool programRunning);

// Folders the udev rule is looked for in, the system's before the packaged ones.
std::vector<std::filesystem::path> DefaultUdevRuleFolders();
inline constexpr const char* kUdevRuleName = "70-vexlo.rules";

struct DoctorOptions {
    std::vector<std::filesystem::path> udevRuleFolders = DefaultUdevRuleFolders();
    int lockWaitMs = 1000; // how long the holder step waits for another program
    FirmwareCheckSettings firmware; // the version the program needs
    DesktopFacts desktop;
};

// One HID interface of the keyboard as the steps saw it, for a report.
struct DoctorInterface {
    std::string path;
    std::string node;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    std::vector<uint8_t> descriptor; // the node's raw report descriptor
};

// What the steps learnt, for a report.
struct DoctorFindings {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    device::UsbPlace place;
    std::vector<DoctorInterface> interfaces; // of the keyboard, in node order
    std::optional<std::array<uint8_t, device::kStatusBlockSize>> status;
};

// Walks the steps from the USB device to the desktop, over a HID backend (the system's hidraw
// tree, or a simulated one) with a device link of its own. It reads the status block and
// never writes to the keyboard.
class KeyboardDoctor {
public:
    KeyboardDoctor(device::HidBackend& backend, DoctorOptions options);
    ~KeyboardDoctor();
    KeyboardDoctor(const KeyboardDoctor&) = delete;
    KeyboardDoctor& operator=(const KeyboardDoctor&) = delete;

    // Runs every step in order; after a failed device step the remaining device steps are
    // Skipped, the desktop step always runs. Blocks for at most lockWaitMs plus one status
    // exchange.
    std::vector<DoctorStep> Run();
    const DoctorFindings& Findings() const { return findings_; }
    // The link the steps used; it stays attached after a passed status step, for further
    // reads (a report's traced exchange). Set an exchange observer on it before Run.
    device::DeviceLink& Link() { return *link_; }

private:
    DoctorStep FindKeyboard();
    DoctorStep ListNodes();
    DoctorStep FindCommandInterface();
    DoctorStep OpenInterface();
    DoctorStep CheckHolder();
    DoctorStep ReadStatus();
    DoctorStep CheckFirmware();
    DoctorStep DescribeDesktop() const;
    std::string AccessFailure(const std::string& node) const;

    device::HidBackend& backend_;
    DoctorOptions options_;
    std::unique_ptr<device::DeviceLink> link_;
    DoctorFindings findings_;
    std::vector<device::HidInterfaceInfo> keyboardInterfaces_;
    std::string commandPath_;
};

// True when no step failed.
bool DoctorAllFine(const std::vector<DoctorStep>& steps);
// "ok", "FAILED", "skipped", "note".
std::string_view DoctorResultName(DoctorResult result);
// One line per step: the result, the step's name and what was found; a failed step's fix on
// the next line, indented.
std::string DoctorText(const std::vector<DoctorStep>& steps);

} // namespace vexlo::session
