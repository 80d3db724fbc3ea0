// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/hidraw/HidrawBackend.h"

#include "device/ReportDescriptor.h"
#include "device/hidraw/HidrawConnection.h"
#include "device/hidraw/InotifyArrivalWatch.h"
#include "device/hidraw/UdevArrivalWatch.h"
#include "device/hidraw/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <linux/hidraw.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vexlo::device::hidraw {

namespace {

// Largest descriptor the kernel hands out (HID_MAX_DESCRIPTOR_SIZE).
constexpr std::size_t kMaxDescriptorBytes = 4096;
constexpr std::size_t kMaxUeventBytes = 8192;

std::optional<uint32_t> ParseHex(std::string_view text)
{
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    uint32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

// Reads at most `limit` bytes of a small file (sysfs attributes report their size as 4096).
std::optional<std::vector<uint8_t>> ReadSmallFile(const std::string& path, std::size_t limit)
{
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t chunk[1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<std::size_t>(n) > limit)
            return std::nullopt;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

std::string Hex4(uint16_t v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", v);
    return buf;
}

// "hidraw12" sorts after "hidraw2": compare the trailing numbers when both have one.
bool NodeOrder(const std::string& a, const std::string& b)
{
    const auto split = [](const std::string& s) {
        std::size_t i = s.size();
        while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9')
            --i;
        return std::pair<std::string_view, std::string_view>(
            std::string_view(s).substr(0, i), std::string_view(s).substr(i));
    };
    const auto [pa, na] = split(a);
    const auto [pb, nb] = split(b);
    if (pa != pb || na.empty() || nb.empty())
        return a < b;
    if (na.size() != nb.size())
        return na.size() < nb.size();
    return na < nb;
}

bool SafeNodeName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

// The value of the first "KEY=value" line of a uevent file whose key is `key`.
std::optional<std::string_view> UeventValue(std::string_view uevent, std::string_view key)
{
    std::size_t at = 0;
    while (at < uevent.size()) {
        std::size_t end = uevent.find('\n', at);
        if (end == std::string_view::npos)
            end = uevent.size();
        const std::string_view line = uevent.substr(at, end - at);
        at = end + 1;
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

OpenFailure FailureFromErrno(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return OpenFailure::NoAccess;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ECONNREFUSED:
        return OpenFailure::Absent;
    default:
        return OpenFailure::Failed;
    }
}

// Whether a socket node's mode bits let this process connect (write permission), judged by
// the class that applies to it and never overridden by privileges: a simulated keyboard
// refuses root too, so that a refused node can be tried on any machine.
bool SocketModeAllows(const struct stat& st)
{
    if (st.st_uid == ::geteuid())
        return (st.st_mode & S_IWUSR) != 0;
    if (st.st_gid == ::getegid())
        return (st.st_mode & S_IWGRP) != 0;
    return (st.st_mode & S_IWOTH) != 0;
}

// A kernel node's folder belongs to the system, so its change counter lives in the user's
// runtime folder, named after the node; without that folder the node keeps none.
void OpenChangeCounter(const std::string& node, HidrawConnection::Setup& setup)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return;
    const std::string folder = std::string(runtime) + "/vexlo";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    const std::string path = folder + "/" + node.substr(node.rfind('/') + 1) + kChangeCountSuffix;
    setup.countFd.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (setup.countFd)
        setup.countPath = path;
}

} // namespace

std::optional<HidId> ParseUeventHidId(std::string_view uevent)
{
    const std::optional<std::string_view> id = UeventValue(uevent, "HID_ID");
    if (!id)
        return std::nullopt;
    const std::string_view line = *id;
    const std::size_t c1 = line.find(':');
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
    if (c2 == std::string_view::npos)
        return std::nullopt;
    const auto bus = ParseHex(line.substr(0, c1));
    const auto vendor = ParseHex(line.substr(c1 + 1, c2 - c1 - 1));
    const auto product = ParseHex(line.substr(c2 + 1));
    if (!bus || !vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF)
        return std::nullopt;
    return HidId { *bus, static_cast<uint16_t>(*vendor), static_cast<uint16_t>(*product) };
}

int ParseUeventInterfaceNumber(std::string_view uevent)
{
    const std::optional<std::string_view> phys = UeventValue(uevent, "HID_PHYS");
    if (!phys)
        return 0;
    const std::size_t input = phys->rfind("input");
    if (input == std::string_view::npos)
        return 0;
    int n = 0;
    const std::string_view digits = phys->substr(input + 5);
    const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    return (ec == std::errc() && n >= 0 && n < 256) ? n : 0;
}

std::optional<HidId> ParseHidDeviceName(std::string_view name)
{
    // bbbb:vvvv:pppp.nnnn
    if (name.size() < 16 || name[4] != ':' || name[9] != ':' || name[14] != '.')
        return std::nullopt;
    const auto bus = ParseHex(name.substr(0, 4));
    const auto vendor = ParseHex(name.substr(5, 4));
    const auto product = ParseHex(name.substr(10, 4));
    const auto instance = ParseHex(name.substr(15));
    if (!bus || !vendor || !product || !instance)
        return std::nullopt;
    return HidId { *bus, static_cast<uint16_t>(*vendor), static_cast<uint16_t>(*product) };
}

HidrawBackend::HidrawBackend(std::string classDir, std::string devDir)
    : classDir_(std::move(classDir))
    , devDir_(std::move(devDir))
{
    while (classDir_.size() > 1 && classDir_.back() == '/')
        classDir_.pop_back();
    while (devDir_.size() > 1 && devDir_.back() == '/')
        devDir_.pop_back();
}

bool HidrawBackend::Enumerate(std::vector<HidInterfaceInfo>& interfaces)
{
    interfaces.clear();
    DIR* dir = ::opendir(classDir_.c_str());
    if (!dir)
        return errno == ENOENT; // no hidraw class at all: nothing present
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), NodeOrder);

    for (const std::string& name : names) {
        const std::string deviceDir = classDir_ + "/" + name + "/device";
        const auto uevent = ReadSmallFile(deviceDir + "/uevent", kMaxUeventBytes);
        if (!uevent)
            continue; // vanished or unreadable: skipped, like any interface that fails
        const std::string_view ueventText(reinterpret_cast<const char*>(uevent->data()), uevent->size());
        // The ids of the path come from the HID device's own folder name where the tree has
        // one, else from its uevent.
        std::optional<HidId> id;
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::canonical(deviceDir, ec);
        if (!ec)
            id = ParseHidDeviceName(target.filename().string());
        if (!id)
            id = ParseUeventHidId(ueventText);
        if (!id)
            continue;
        const auto descriptorBytes = ReadSmallFile(deviceDir + "/report_descriptor", kMaxDescriptorBytes);
        if (!descriptorBytes)
            continue;
        const auto descriptor = ReportDescriptor::Parse(*descriptorBytes);
        if (!descriptor)
            continue; // a malformed descriptor: the interface cannot be used

        char mi[8];
        std::snprintf(mi, sizeof mi, "&mi_%02x", ParseUeventInterfaceNumber(ueventText));
        const std::string base
            = devDir_ + "/" + name + "#vid_" + Hex4(id->vendorId) + "&pid_" + Hex4(id->productId) + mi;
        const std::size_t count = descriptor->Collections().size();
        for (std::size_t c = 0; c < count; ++c) {
            HidInterfaceInfo info;
            info.path = base;
            if (count > 1) {
                char col[8];
                std::snprintf(col, sizeof col, "&col%02zx", (c + 1) & 0xFF);
                info.path += col;
            }
            info.vendorId = id->vendorId;
            info.productId = id->productId;
            info.usagePage = descriptor->Collections()[c].usagePage;
            info.usage = descriptor->Collections()[c].usage;
            interfaces.push_back(std::move(info));
        }
    }
    return true;
}

std::string HidrawBackend::NodeNameFromPath(std::string_view path) const
{
    if (path.size() <= devDir_.size() + 1 || path.substr(0, devDir_.size()) != devDir_
        || path[devDir_.size()] != '/')
        return {};
    std::string_view rest = path.substr(devDir_.size() + 1);
    rest = rest.substr(0, rest.find('#'));
    if (!SafeNodeName(rest))
        return {};
    return std::string(rest);
}

std::unique_ptr<HidConnection> HidrawBackend::Open(
    const std::string& path, bool wantRead, bool wantWrite, OpenFailure* failure)
{
    OpenFailure scratch = OpenFailure::None;
    OpenFailure& why = failure ? *failure : scratch;
    why = OpenFailure::Absent;
    const std::string name = NodeNameFromPath(path);
    if (name.empty())
        return nullptr;
    const std::string node = devDir_ + "/" + name;
    const std::string deviceDir = classDir_ + "/" + name + "/device";
    struct stat st { };
    if (::stat(node.c_str(), &st) != 0) {
        why = FailureFromErrno(errno);
        return nullptr;
    }
    const auto uevent = ReadSmallFile(deviceDir + "/uevent", kMaxUeventBytes);
    if (!uevent)
        return nullptr; // no interface entry: not a HID node we know
    const std::string_view ueventText(reinterpret_cast<const char*>(uevent->data()), uevent->size());
    std::optional<HidId> id = ParseUeventHidId(ueventText);
    const bool probe = !wantRead && !wantWrite;
    why = OpenFailure::Failed;

    HidrawConnection::Setup setup;
    setup.canRead = wantRead;
    setup.canWrite = wantWrite;
    if (!probe)
        setup.descriptor = ReadSmallFile(deviceDir + "/report_descriptor", kMaxDescriptorBytes)
                               .value_or(std::vector<uint8_t> {});
    UniqueFd& fd = setup.fd;
    if (probe) {
        // A presence probe: the node exists and its interface entry is there.
        fd.reset(::open(node.c_str(), O_PATH | O_CLOEXEC));
    } else if (S_ISSOCK(st.st_mode)) {
        setup.isSocket = true;
        if (!SocketModeAllows(st)) {
            why = OpenFailure::NoAccess;
            return nullptr;
        }
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        if (node.size() >= sizeof addr.sun_path)
            return nullptr;
        std::copy(node.begin(), node.end(), addr.sun_path);
        fd.reset(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        if (fd && ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            why = FailureFromErrno(errno);
            fd.reset();
        }
        if (fd && ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK) != 0)
            fd.reset();
        // A socket is private to each connection, so the node's lock is a file beside it
        // that every client that writes opens.
        if (fd && wantWrite) {
            setup.lockFd.reset(
                ::open((node + kLockFileSuffix).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (setup.lockFd)
                setup.countPath = node + kLockFileSuffix;
        }
    } else if (S_ISCHR(st.st_mode)) {
        const int access = wantRead && wantWrite ? O_RDWR : (wantWrite ? O_WRONLY : O_RDONLY);
        fd.reset(::open(node.c_str(), access | O_NONBLOCK | O_CLOEXEC));
        if (!fd)
            why = FailureFromErrno(errno);
        hidraw_devinfo info {};
        if (fd && ::ioctl(fd.get(), HIDIOCGRAWINFO, &info) == 0)
            id = HidId { info.bustype, static_cast<uint16_t>(info.vendor),
                static_cast<uint16_t>(info.product) };
        if (fd && wantWrite)
            OpenChangeCounter(node, setup);
    }
    if (!fd || !id)
        return nullptr;
    const auto parsed = ReportDescriptor::Parse(setup.descriptor);
    setup.prependReportId = parsed && !parsed->UsesReportIds();
    setup.vendorId = id->vendorId;
    setup.productId = id->productId;
    std::unique_ptr<HidConnection> connection = HidrawConnection::Create(std::move(setup));
    why = connection ? OpenFailure::None : OpenFailure::Failed;
    return connection;
}

UsbPlace HidrawBackend::UsbPlaceOf(const std::string& path)
{
    // A HID device sits a few folders below its USB device: .../1-3.2/1-3.2:1.0/0003:...
    constexpr int kMaxLevelsUp = 6;
    constexpr std::size_t kMaxAttributeBytes = 256;
    UsbPlace place;
    const std::string name = NodeNameFromPath(path);
    if (name.empty())
        return place;
    const std::string deviceDir = classDir_ + "/" + name + "/device";
    const auto text = [](const std::optional<std::vector<uint8_t>>& bytes) {
        std::string s = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        return s;
    };
    if (const auto uevent = ReadSmallFile(deviceDir + "/uevent", kMaxUeventBytes)) {
        const std::string_view ueventText(reinterpret_cast<const char*>(uevent->data()), uevent->size());
        place.serial = std::string(UeventValue(ueventText, "HID_UNIQ").value_or(std::string_view {}));
    }
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::canonical(deviceDir, ec);
    for (int level = 0; !ec && level < kMaxLevelsUp && folder.has_relative_path(); ++level) {
        folder = folder.parent_path();
        if (std::filesystem::exists(folder / "idVendor", ec)) {
            place.port = folder.filename().string();
            if (std::filesystem::exists(folder / "serial", ec))
                place.serial = text(ReadSmallFile((folder / "serial").string(), kMaxAttributeBytes));
            break;
        }
    }
    return place;
}

std::vector<uint8_t> HidrawBackend::ReportDescriptorOf(const std::string& path)
{
    const std::string name = NodeNameFromPath(path);
    if (name.empty())
        return {};
    return ReadSmallFile(classDir_ + "/" + name + "/device/report_descriptor", kMaxDescriptorBytes)
        .value_or(std::vector<uint8_t> {});
}

std::unique_ptr<ArrivalWatch> HidrawBackend::WatchArrivals()
{
    if (classDir_ == kSystemClassDir && devDir_ == kSystemDevDir) {
        if (std::unique_ptr<ArrivalWatch> watch = UdevArrivalWatch::Create())
            return watch;
    }
    return InotifyArrivalWatch::Create(devDir_);
}

std::unique_ptr<HidrawBackend> MakeHidrawBackend()
{
    const char* root = std::getenv(kRootEnvironmentVariable);
    if (root && *root)
        return MakeHidrawBackend(root);
    return std::make_unique<HidrawBackend>(kSystemClassDir, kSystemDevDir);
}

std::unique_ptr<HidrawBackend> MakeHidrawBackend(const std::string& root)
{
    std::string base = root;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return std::make_unique<HidrawBackend>(base + "/class/hidraw", base + "/dev");
}

} // namespace vexlo::device::hidraw
