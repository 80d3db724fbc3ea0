// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/KeyboardDoctor.h"

#include "device/CommandInterfaceCheck.h"
#include "device/CommandProtocol.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/KeyboardModels.h"
#include "device/ReportDescriptor.h"
#include "session/NoKeyboardText.h"
#include "settings/InstanceSocket.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vexlo::session {

namespace {

// The extended attribute of a file's access ACL and the parts of its value read here: a
// 4-byte version header, then 8-byte entries (tag u16, permissions u16, id u32, all LE).
constexpr const char* kAclAttribute = "system.posix_acl_access";
// AclGivesUser reads entries only under this header version, since the layout below holds for it;
// any other version counts like a missing ACL.
constexpr uint32_t kAclVersion = 2;
constexpr uint16_t kAclUserTag = 0x02;
// Read is 4 and write is 2 in the permission bits, so both together make 6. An entry with 4 alone
// fails the mask test in AclGivesUser.
constexpr uint16_t kAclReadWrite = 0x06;
constexpr std::size_t kAclHeaderBytes = 4;
constexpr std::size_t kAclEntryBytes = 8;
// Limit for the whole attribute: getxattr fails on a longer value, and AclGivesUser then gives
// nullopt. It leaves room for (4096 - 4) / 8 = 511 entries.
constexpr std::size_t kMaxAclBytes = 4096;

// Reloading the rules leaves existing nodes as they are, so the trigger makes udev process the
// hidraw devices again. The && keeps the trigger from running after a failed reload.
const char* kReloadRules
    = "sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=hidraw";

// Zero-padded lower-case digits: 0x1a2 gives "01a2". Sixteen bits need at most four digits, so
// with the terminator five of the eight bytes are used.
std::string Hex4(uint16_t v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", v);
    return buf;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string comes back.
std::string NodeName(const std::string& path)
{
    const std::string node = DeviceNodeOfPath(path);
    return node.substr(node.rfind('/') + 1);
}

// The USB interface number a path names with "&mi_NN"; -1 when it names none.
int InterfaceNumber(const std::string& path)
{
    const std::size_t at = path.find("&mi_");
    if (at == std::string::npos)
        return -1;
    // The 4 skips "&mi_" itself. The number is hexadecimal and strtol stops at the first character
    // that is no hex digit, so "&mi_0a&" gives 10.
    return static_cast<int>(std::strtol(path.c_str() + at + 4, nullptr, 16));
}

// An unset variable and an empty one both give "", because a std::string must not be built from a
// null pointer. Callers test with empty().
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Searches a colon-separated list for one whole part. The parts are upper-cased but name is not,
// so callers must pass it in capitals: "ubuntu:GNOME" is compared as "UBUNTU", then "GNOME".
bool DesktopIs(const std::string& desktops, std::string_view name)
{
    std::size_t at = 0;
    // With <= an empty list still yields one empty part. The last part ends at size(), so the next
    // start is size() + 1 and the loop stops.
    while (at <= desktops.size()) {
        std::size_t end = desktops.find(':', at);
        if (end == std::string::npos)
            end = desktops.size();
        std::string part = desktops.substr(at, end - at);
        std::transform(
            part.begin(), part.end(), part.begin(), [](unsigned char c) { return std::toupper(c); });
        if (part == name)
            return true;
        at = end + 1;
    }
    return false;
}

// Whether the node's access ACL has an entry giving this user read and write; nullopt when
// the node has no ACL at all (or it cannot be read).
std::optional<bool> AclGivesUser(const std::string& node, uid_t user)
{
    std::vector<uint8_t> value(kMaxAclBytes);
    const ssize_t got = ::getxattr(node.c_str(), kAclAttribute, value.data(), value.size());
    // The comparison is signed on purpose: getxattr returns -1 on failure, which would turn into a
    // huge number against an unsigned size and pass as a long value.
    if (got < static_cast<ssize_t>(kAclHeaderBytes))
        return std::nullopt;
    // Putting the bytes together by hand makes the result independent of the machine's byte order
    // and alignment: the bytes 02 00 give 2.
    const auto u16 = [&](std::size_t at) { return static_cast<uint16_t>(value[at] | value[at + 1] << 8); };
    const auto u32 = [&](std::size_t at) {
        return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16;
    };
    if (u32(0) != kAclVersion)
        return std::nullopt;
    // Only whole entries are read. A 44-byte value has them at 4, 12, 20, 28 and 36, the last
    // ending exactly at 44. The first entry with the user tag and this user's id decides the
    // answer.
    for (std::size_t at = kAclHeaderBytes; at + kAclEntryBytes <= static_cast<std::size_t>(got);
         at += kAclEntryBytes)
        if (u16(at) == kAclUserTag && u32(at + 4) == user)
            return (u16(at + 2) & kAclReadWrite) == kAclReadWrite;
    // The ACL was readable but does not name the user. This stays distinct from nullopt so that
    // AccessFailure can tell the two cases apart.
    return false;
}

// getpwuid returns storage that a later call may overwrite, so the name is copied into a string at
// once. An id without an account entry is shown as its number.
std::string UserName(uid_t uid)
{
    const passwd* pw = ::getpwuid(uid);
    return pw ? pw->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    const group* gr = ::getgrgid(gid);
    return gr ? gr->gr_name : std::to_string(gid);
}

std::string Version(uint16_t v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

} // namespace

// Works out the session type and desktop from the environment, then takes one of two ways: a
// running program's notes supply the rest, otherwise the focus source is predicted and tray and
// busNameOwned stay nullopt, which means not known.
DesktopFacts ReadDesktopFacts(bool programRunning)
{
    DesktopFacts facts;
    const std::string type = Env("XDG_SESSION_TYPE");
    // Only these two values are accepted; another one, such as "tty", leaves the decision to the
    // display variables. Wayland is tested first because a Wayland session with Xwayland sets
    // DISPLAY too.
    if (type == "x11" || type == "wayland")
        facts.sessionType = type;
    else if (!Env("WAYLAND_DISPLAY").empty())
        facts.sessionType = "wayland";
    else if (!Env("DISPLAY").empty())
        facts.sessionType = "x11";
    facts.desktop = Env("XDG_CURRENT_DESKTOP");
    facts.programRunning = programRunning;
    // The program's own notes win over a prediction, since its real choice may differ from what
    // this process's environment suggests.
    if (programRunning) {
        facts.focusSource = settings::ReadFocusSourceNote();
        const settings::DesktopNote note = settings::ReadDesktopNote();
        facts.tray = note.tray;
        facts.busNameOwned = note.busName;
        return facts;
    }
    // The choice the program makes at its start, as far as the environment tells it.
    if (facts.sessionType == "wayland")
        facts.focusSource = DesktopIs(facts.desktop, "KDE") ? "kwin-script"
            : DesktopIs(facts.desktop, "GNOME")             ? "gnome-extension"
                                                : "wlroots, where the compositor offers it (else hook-only)";
    else if (facts.sessionType == "x11")
        facts.focusSource = "x11";
    else
        facts.focusSource = "hook-only";
    return facts;
}

std::vector<std::filesystem::path> DefaultUdevRuleFolders()
{
    // The order matters to OpenInterface, which stops at the first folder that holds the rule and
    // names that path in its message.
    return { "/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d",
        "/usr/local/lib/udev/rules.d" };
}

// The backend is kept by reference here, so it must outlive this object. The link is built on the
// same backend, so listing and opening see the same devices.
KeyboardDoctor::KeyboardDoctor(device::HidBackend& backend, DoctorOptions options)
    : backend_(backend)
    , options_(std::move(options))
    , link_(std::make_unique<device::DeviceLink>(backend))
{
}

// Defined here, where DeviceLink is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
KeyboardDoctor::~KeyboardDoctor() = default;

// Each device step relies on what earlier ones left in findings_, keyboardInterfaces_,
// commandPath_ and link_, so the table's order must follow these dependencies. No step clears that
// state, and MakeKeyboardReport accordingly uses a new object for its single Run.
std::vector<DoctorStep> KeyboardDoctor::Run()
{
    using Step = DoctorStep (KeyboardDoctor::*)();
    static constexpr std::array<std::pair<const char*, Step>, 7> kDeviceSteps { {
        { "usb", &KeyboardDoctor::FindKeyboard },
        { "nodes", &KeyboardDoctor::ListNodes },
        { "interface", &KeyboardDoctor::FindCommandInterface },
        { "access", &KeyboardDoctor::OpenInterface },
        { "holder", &KeyboardDoctor::CheckHolder },
        { "status", &KeyboardDoctor::ReadStatus },
        { "firmware", &KeyboardDoctor::CheckFirmware },
    } };
    std::vector<DoctorStep> steps;
    std::string failedAt;
    for (const auto& [name, step] : kDeviceSteps) {
        // Only the first failure is recorded, so each later step names the root cause: when
        // "access" fails, "holder", "status" and "firmware" all read "not checked: the access step
        // failed".
        if (!failedAt.empty()) {
            steps.push_back(
                { name, DoctorResult::Skipped, "not checked: the " + failedAt + " step failed", {} });
            continue;
        }
        // The step functions leave the name empty; it is filled in from the table, so the reported
        // name and the one in failedAt cannot differ.
        DoctorStep done = (this->*step)();
        done.name = name;
        if (done.result == DoctorResult::Failed)
            failedAt = name;
        steps.push_back(std::move(done));
    }
    // Outside the loop because it needs nothing from the keyboard and is useful even when no
    // device was found.
    DoctorStep desktop = DescribeDesktop();
    desktop.name = "desktop";
    steps.push_back(std::move(desktop));
    return steps;
}

// Picks the first supported keyboard in enumeration order and collects its interfaces for the next
// steps. Failing to read the device list and finding no match are separate failures, because their
// fixes differ.
DoctorStep KeyboardDoctor::FindKeyboard()
{
    std::vector<device::HidInterfaceInfo> all;
    if (!backend_.Enumerate(all))
        return { {}, DoctorResult::Failed,
            "the system's list of HID devices (/sys/class/hidraw) cannot be read",
            "check that /sys is mounted and readable" };
    std::vector<device::HidInterfaceInfo> keyboards;
    for (const device::HidInterfaceInfo& info : all)
        if (device::IsSupportedKeyboard(info.vendorId, info.productId))
            keyboards.push_back(info);
    std::string ids;
    for (const device::KeyboardModel& model : device::SupportedKeyboardModels())
        ids += (ids.empty() ? "" : " or ") + Hex4(model.vendorId) + ":" + Hex4(model.productId);
    if (keyboards.empty())
        return { {}, DoctorResult::Failed, "no USB device with the id " + ids + " has a hidraw node",
            "plug the keyboard in (into the computer itself rather than a switch); when 'lsusb' lists it "
            "but this step still fails, 'sudo dmesg' tells why the kernel's HID driver did not take it" };
    const device::HidInterfaceInfo& first = keyboards.front();
    findings_.vendorId = first.vendorId;
    findings_.productId = first.productId;
    findings_.place = backend_.UsbPlaceOf(first.path);
    // The interfaces of the same USB device; other keyboards are counted only.
    std::vector<std::string> otherPorts;
    // One keyboard shows up as several interfaces, so they are grouped by USB port and ids. The
    // loop covers the first one too. Other ports are stored once each: a second keyboard with
    // three interfaces adds 1 to the count, not 3.
    for (const device::HidInterfaceInfo& info : keyboards) {
        const device::UsbPlace place = backend_.UsbPlaceOf(info.path);
        if (place.port == findings_.place.port && info.vendorId == first.vendorId
            && info.productId == first.productId)
            keyboardInterfaces_.push_back(info);
        else if (std::find(otherPorts.begin(), otherPorts.end(), place.port) == otherPorts.end())
            otherPorts.push_back(place.port);
    }
    // Works on a copy, so findings_ keeps the serial as the device gave it. Control characters are
    // dropped to keep the step's text on one line, and a serial of nothing but spaces is shown as
    // "none".
    std::string serial = findings_.place.serial;
    serial.erase(
        std::remove_if(serial.begin(), serial.end(), [](unsigned char c) { return c < ' '; }), serial.end());
    std::string text = Hex4(first.vendorId) + ":" + Hex4(first.productId) + " (model " + Hex4(first.productId)
        + "), serial " + (serial.find_first_not_of(' ') == std::string::npos ? "none" : "\"" + serial + "\"")
        + ", USB port " + (findings_.place.port.empty() ? "unknown" : findings_.place.port);
    if (!otherPorts.empty())
        text += "; " + std::to_string(otherPorts.size()) + " more keyboard(s) present, this one is checked";
    return { {}, DoctorResult::Ok, text, {} };
}

// Copies the interfaces into findings_ with their descriptors, which FindCommandInterface reads
// next. Entries sharing a node are joined by commas under one node name, and nodes are parted by
// semicolons. This compares only with the previous entry, so entries of one node must be adjacent.
DoctorStep KeyboardDoctor::ListNodes()
{
    std::string text;
    std::string lastNode;
    for (const device::HidInterfaceInfo& info : keyboardInterfaces_) {
        DoctorInterface found;
        found.path = info.path;
        found.node = DeviceNodeOfPath(info.path);
        found.usagePage = info.usagePage;
        found.usage = info.usage;
        found.descriptor = backend_.ReportDescriptorOf(info.path);
        const std::string usage = device::DescribeUsage(info.usagePage, info.usage);
        if (found.node != lastNode) {
            const int number = InterfaceNumber(info.path);
            text += (text.empty() ? "" : "; ") + NodeName(info.path)
                + (number >= 0 ? " (USB interface " + std::to_string(number) + ")" : std::string()) + ": "
                + usage;
            lastNode = found.node;
        } else {
            text += ", " + usage;
        }
        findings_.interfaces.push_back(std::move(found));
    }
    return { {}, DoctorResult::Ok, text, {} };
}

// Judges the interface by its parsed report descriptor, not by its number or position. Success
// sets commandPath_, which OpenInterface needs; without a match the keyboard is never opened.
DoctorStep KeyboardDoctor::FindCommandInterface()
{
    std::string unexpected;
    std::string lastNode;
    for (const DoctorInterface& found : findings_.interfaces) {
        if (found.node == lastNode)
            continue; // one descriptor per node
        lastNode = found.node;
        const auto descriptor = device::ReportDescriptor::Parse(found.descriptor);
        if (!descriptor)
            continue; // the enumeration lists only nodes whose descriptor parses
        const auto& collections = descriptor->Collections();
        for (std::size_t c = 0; c < collections.size(); ++c) {
            const device::HidCollection& collection = collections[c];
            if (!device::IsVendorUsagePage(collection.usagePage))
                continue;
            if (device::IsExpectedCommandCollection(collection)) {
                // The descriptor belongs to the whole node, while a path belongs to one
                // collection. The entry with the same node, usage page and usage therefore
                // supplies the path to open.
                for (const DoctorInterface& same : findings_.interfaces)
                    if (same.node == found.node && same.usagePage == collection.usagePage
                        && same.usage == collection.usage)
                        commandPath_ = same.path;
                if (!commandPath_.empty())
                    return { {}, DoctorResult::Ok,
                        "the command interface is on " + NodeName(found.path) + ": "
                            + device::DescribeCollection(collection),
                        {} };
            }
            // The first mismatch is kept for the message, but the search goes on, since a later
            // collection or node may still be the expected one.
            if (unexpected.empty())
                unexpected = NodeName(found.path) + " offers " + device::DescribeCollection(collection) + ": "
                    + device::CommandCollectionMismatch(collection);
        }
    }
    const std::string fix
        = "this keyboard's configuration interface is not one this program knows, so it "
          "writes nothing to it; please send the file of 'vexloctl report' with a bug report";
    if (!unexpected.empty())
        return { {}, DoctorResult::Failed, "the command interface does not look as expected: " + unexpected,
            fix };
    // Reached when no vendor collection turned up at all; listing what is there instead lets a
    // reader of the message see which interfaces the keyboard has.
    std::string offered;
    for (const DoctorInterface& found : findings_.interfaces)
        offered += (offered.empty() ? "" : ", ") + device::DescribeUsage(found.usagePage, found.usage);
    return { {}, DoctorResult::Failed,
        "no vendor collection (command interface); the keyboard offers " + offered, fix };
}

// Builds the detail for a refused open: mode, owner and group, then one of three ACL findings
// (none, no fitting entry, access given). When stat fails, only the first few words remain.
std::string KeyboardDoctor::AccessFailure(const std::string& node) const
{
    std::string text = "no access to " + node;
    struct stat st { };
    if (::stat(node.c_str(), &st) == 0) {
        char mode[8];
        // The mask removes the file type bits, leaving at most four octal digits: a character
        // device with st_mode 020600 is shown as "0600".
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        text += std::string(" (mode ") + mode + ", owner " + UserName(st.st_uid) + ", group "
            + GroupName(st.st_gid);
        // The effective user id is the one to look for, because the kernel checks file access
        // against it.
        const uid_t me = ::geteuid();
        const std::optional<bool> acl = AclGivesUser(node, me);
        if (!acl)
            text += "; no ACL on the node: the seat's access was not given";
        else if (!*acl)
            text += "; its ACL has no read and write entry for " + UserName(me)
                + ": the seat's access was not given";
        else
            text += "; its ACL gives " + UserName(me) + " read and write";
        text += ")";
    }
    return text;
}

// Opens commandPath_ on the link and tells the link its model and that it is connected, so the
// later steps can send commands through it. Each kind of failure gets its own fix.
DoctorStep KeyboardDoctor::OpenInterface()
{
    device::CHidDevice& device = link_->CommandDevice();
    const std::string node = DeviceNodeOfPath(commandPath_);
    if (device.Open(commandPath_, true, true)) {
        link_->SetKeyboardModel(findings_.vendorId, findings_.productId);
        link_->SetKeyboardConnected(true);
        return { {}, DoctorResult::Ok, node + " opens for reading and writing", {} };
    }
    switch (device.LastOpenFailure()) {
    case device::OpenFailure::NoAccess: {
        std::string rule;
        // The error_code overload makes a folder that cannot be examined count as not holding the
        // rule, instead of throwing out of the step.
        for (const std::filesystem::path& folder : options_.udevRuleFolders) {
            std::error_code ec;
            if (std::filesystem::exists(folder / kUdevRuleName, ec)) {
                rule = (folder / kUdevRuleName).string();
                break;
            }
        }
        std::string text = AccessFailure(node);
        // A missing rule must be installed, while one already in place only has to be applied,
        // hence two different fixes for the same refusal.
        if (rule.empty())
            return { {}, DoctorResult::Failed,
                text + "; the udev rule " + kUdevRuleName + " is not installed",
                std::string("install the rule (the package does; from the sources: packaging/")
                    + kUdevRuleName + "): sudo install -m 644 " + kUdevRuleName + " /etc/udev/rules.d/ && "
                    + kReloadRules + ", or re-plug the keyboard" };
        return { {}, DoctorResult::Failed, text + "; the udev rule is installed at " + rule,
            std::string("apply the rule: ") + kReloadRules
                + ", or re-plug the keyboard; the seat's access goes to the user logged in at the machine "
                  "itself ('loginctl' lists the sessions)" };
    }
    case device::OpenFailure::Absent:
        return { {}, DoctorResult::Failed, node + " went away while it was checked",
            "plug the keyboard in again and run this again" };
    default:
        return { {}, DoctorResult::Failed, node + " cannot be opened",
            "re-plug the keyboard; 'sudo dmesg' may tell what the kernel found wrong" };
    }
}

// Takes the interface only to learn whether it is free and gives it back at once. Another program
// can therefore still get in before the status request, a case ReadStatus words separately.
DoctorStep KeyboardDoctor::CheckHolder()
{
    if (link_->AcquireInterface(options_.lockWaitMs) != device::kCommandOk) {
        const std::string holder = link_->BusyHolder();
        return { {}, DoctorResult::Failed,
            "the keyboard is held by " + (holder.empty() ? std::string("another program") : holder)
                + " (waited " + std::to_string(options_.lockWaitMs) + " ms)",
            "end that program, or the work it does with the keyboard, and run this again" };
    }
    link_->ReleaseInterface();
    return { {}, DoctorResult::Ok, "no other program holds the keyboard", {} };
}

// Sends one status request and times it on the steady clock, which changes of the system time do
// not affect. The block reaches findings_ only on success, so a set status means a complete
// answer.
DoctorStep KeyboardDoctor::ReadStatus()
{
    std::array<uint8_t, device::kStatusBlockSize> status {};
    const auto start = std::chrono::steady_clock::now();
    const device::CommandStatus result = device::CmdGetStatus(*link_, status);
    const auto ms
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
              .count();
    if (result == device::kCommandOk) {
        findings_.status = status;
        return { {}, DoctorResult::Ok, "the status block was read in " + std::to_string(ms) + " ms", {} };
    }
    // The default wording; the tests below replace it for results with a more exact cause, and any
    // other result keeps it.
    std::string why = "the keyboard did not answer the status request";
    if (result == device::kCommandStatusFE || result == device::kCommandStatusFF)
        why = std::string("the keyboard refused the status request (status ")
            + (result == device::kCommandStatusFF ? "0xFF" : "0xFE") + ")";
    else if (result == device::kCommandWriteFailed)
        why = "the status request could not be written to the keyboard";
    else if (result == device::kCommandBusy)
        why = "another program took the keyboard meanwhile";
    return { {}, DoctorResult::Failed, why + " (after " + std::to_string(ms) + " ms)",
        "re-plug the keyboard and run this again; when it stays, send the file of 'vexloctl report'" };
}

DoctorStep KeyboardDoctor::CheckFirmware()
{
    // Dereferenced without a test: Run gets here only after ReadStatus passed, and passing sets
    // the status. Calling this step on its own would break that.
    const std::array<uint8_t, device::kStatusBlockSize>& status = *findings_.status;
    // The version is stored low byte first: the bytes 34 12 give 0x1234.
    const uint16_t version = static_cast<uint16_t>(
        status[device::kStatusFirmwareOffset] | status[device::kStatusFirmwareOffset + 1] << 8);
    const FirmwareCheckSettings& needs = options_.firmware;
    // The required version applies to one model only. For another supported model the step reports
    // the version and cannot fail.
    const bool checked = findings_.vendorId == needs.vendorId && findings_.productId == needs.productId;
    // The bound itself is accepted: with a bound of 0x0110, 0x010F fails and 0x0110 passes.
    // Version 0 is left out of the comparison and does not fail here.
    if (checked && version >= 1 && version < needs.versionBound)
        return { {}, DoctorResult::Failed,
            Version(version) + " is older than " + Version(needs.versionBound) + ", which this program needs",
            "update the keyboard's firmware with the maker's updater; the window offers it when it is set up "
            "(manual page vexlo(1), section FIRMWARE)" };
    std::string text = Version(version);
    if (checked)
        text += " (this program needs " + Version(needs.versionBound) + " or newer)";
    // Being absent from the list adds a remark but keeps the result Ok, so new firmware does not
    // stop anybody.
    const auto& known = kKnownFirmwareVersions;
    if (std::find(known.begin(), known.end(), version) == known.end())
        text += "; a version this program has not seen before: it works with it all the same, and a "
                "report ('vexloctl report') tells us how it went";
    return { {}, DoctorResult::Ok, text, {} };
}

// Without a running program the result is a Note, as the tray and bus name can't be known. With
// one, only a bus name known to be held by others makes a failure; a missing tray is merely
// mentioned.
DoctorStep KeyboardDoctor::DescribeDesktop() const
{
    const DesktopFacts& d = options_.desktop;
    std::string text = d.sessionType == "wayland" ? "Wayland"
        : d.sessionType == "x11"                  ? "X11"
                                                  : "no graphical session";
    if (!d.desktop.empty())
        text += " (" + d.desktop + ")";
    if (!d.programRunning) {
        text += "; focus source for automatic switching: " + d.focusSource
            + "; vexlo is not running, so the tray and the session bus name are not known";
        return { {}, DoctorResult::Note, text, {} };
    }
    const auto yesNo = [](const std::optional<bool>& v, const char* yes, const char* no) {
        return std::string(!v ? "unknown" : *v ? yes : no);
    };
    text += "; focus source for automatic switching: " + (d.focusSource.empty() ? "unknown" : d.focusSource)
        + "; tray: " + yesNo(d.tray, "present", "none (the window minimises instead)") + "; session bus name "
        + settings::kSessionBusName + ": " + yesNo(d.busNameOwned, "owned", "not owned");
    // Comparing with false is deliberate: an empty optional is not equal to false, so an unknown
    // owner does not fail, whereas !d.busNameOwned would test for the unknown case.
    if (d.busNameOwned == false)
        return { {}, DoctorResult::Failed, text,
            std::string("desktop scripts (KWin, GNOME Shell) cannot reach vexlo: 'busctl --user status ")
                + settings::kSessionBusName
                + "' names the program holding the name; end it and restart vexlo" };
    return { {}, DoctorResult::Ok, text, {} };
}

// Skipped and Note do not count against the result, and an empty list is fine as well. Within one
// Run a Skipped step always follows a Failed one, so nothing is hidden.
bool DoctorAllFine(const std::vector<DoctorStep>& steps)
{
    return std::none_of(
        steps.begin(), steps.end(), [](const DoctorStep& s) { return s.result == DoctorResult::Failed; });
}

std::string_view DoctorResultName(DoctorResult result)
{
    switch (result) {
    case DoctorResult::Ok:
        return "ok";
    case DoctorResult::Failed:
        return "FAILED";
    case DoctorResult::Skipped:
        return "skipped";
    // Leaves the switch for the return below, which also serves a value outside the enumeration.
    // With no default label, compilers can warn when a new enumerator is not handled.
    case DoctorResult::Note:
        break;
    }
    return "note";
}

// Lays the steps out in fixed columns: 8 characters for the result and 10 for the name, so the
// text starts at column 18, and the fix line is indented by the same 18. resize pads but also
// cuts, so a longer name needs a wider column.
std::string DoctorText(const std::vector<DoctorStep>& steps)
{
    std::string text;
    for (const DoctorStep& step : steps) {
        std::string result(DoctorResultName(step.result));
        std::string name = step.name;
        result.resize(8, ' ');
        name.resize(10, ' ');
        text += result + name + step.text + "\n";
        if (!step.fix.empty())
            text += std::string(18, ' ') + "fix: " + step.fix + "\n";
    }
    return text;
}

} // namespace vexlo::session
