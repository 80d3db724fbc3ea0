// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/tree/SimNodeEntries.h"

#include "device/hidraw/HidrawBackend.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace vexlo::sim {

namespace fs = std::filesystem;

namespace {

constexpr int kListenBacklog = 16;

bool WriteFileAtomic(const fs::path& path, const void* data, std::size_t size)
{
    const fs::path tmp = path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            return false;
    }
    std::error_code ec;
    fs::rename(tmp, path, ec);
    return !ec;
}

bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::copy(path.begin(), path.end(), addr.sun_path);
    return true;
}

bool CreateLockFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

int ListenAt(const std::string& path, int type)
{
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return -1;
    // Bound and listening under a hidden name first, then moved into place: like a node
    // that udev announces, the socket is usable from the moment its name appears.
    const fs::path final(path);
    const std::string staging = (final.parent_path() / ("." + final.filename().string() + ".new")).string();
    sockaddr_un stagingAddr;
    if (!FillAddress(staging, stagingAddr))
        return -1;
    const int fd = ::socket(AF_UNIX, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    ::unlink(staging.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&stagingAddr), sizeof stagingAddr) != 0
        || ::chmod(staging.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, kListenBacklog) != 0
        || ::rename(staging.c_str(), path.c_str()) != 0) {
        ::close(fd);
        ::unlink(staging.c_str());
        return -1;
    }
    return fd;
}

int CreateNodeEntries(const std::string& root, const SimNodeEntry& entry)
{
    const fs::path deviceDir = fs::path(root) / "devices" / entry.device;
    const fs::path classEntry = fs::path(root) / "class" / "hidraw" / entry.node;
    const fs::path staging = fs::path(root) / "class" / "hidraw" / ("." + entry.node + ".new");
    const std::string nodePath = root + "/dev/" + entry.node;
    const fs::path usbDir = fs::path(root) / "devices" / entry.usbDevice;
    std::error_code ec;
    fs::create_directories(deviceDir, ec);
    char ids[2][8];
    std::snprintf(ids[0], sizeof ids[0], "%04x\n", entry.vendorId);
    std::snprintf(ids[1], sizeof ids[1], "%04x\n", entry.productId);
    const std::string serial = entry.serial + "\n";
    bool ok = !ec && WriteFileAtomic(usbDir / "idVendor", ids[0], std::strlen(ids[0]))
        && WriteFileAtomic(usbDir / "idProduct", ids[1], std::strlen(ids[1]))
        && (entry.serial.empty() || WriteFileAtomic(usbDir / "serial", serial.data(), serial.size()))
        && WriteFileAtomic(deviceDir / "uevent", entry.uevent.data(), entry.uevent.size())
        && WriteFileAtomic(deviceDir / "report_descriptor", entry.descriptor.data(), entry.descriptor.size());
    if (ok) {
        fs::remove_all(staging, ec);
        fs::create_directories(staging, ec);
        fs::create_directory_symlink(fs::path("../../../devices") / entry.device, staging / "device", ec);
        ok = !ec;
        if (ok) {
            fs::remove_all(classEntry, ec);
            fs::rename(staging, classEntry, ec);
            ok = !ec;
        }
    }
    // A socket cannot be locked for all its clients at once; the file beside it can.
    ok = ok && CreateLockFile(nodePath + device::hidraw::kLockFileSuffix);
    const int listenFd = ok ? ListenAt(nodePath, SOCK_SEQPACKET) : -1;
    if (listenFd < 0) {
        fs::remove_all(staging, ec);
        RemoveNodeEntries(root, entry.node, entry.device);
    }
    return listenFd;
}

void RemoveNodeEntries(const std::string& root, const std::string& node, const std::string& device)
{
    const std::string nodePath = root + "/dev/" + node;
    ::unlink(nodePath.c_str());
    ::unlink((nodePath + device::hidraw::kLockFileSuffix).c_str());
    std::error_code ec;
    const fs::path classEntry = fs::path(root) / "class" / "hidraw" / node;
    const fs::path gone = fs::path(root) / "class" / "hidraw" / ("." + node + ".gone");
    fs::remove_all(gone, ec);
    fs::rename(classEntry, gone, ec);
    fs::remove_all(gone, ec);
    // The HID device's folder, its interface's, then the USB device's once no interface of
    // it is left.
    fs::path folder = fs::path(root) / "devices" / device;
    fs::remove_all(folder, ec);
    folder = folder.parent_path();
    fs::remove_all(folder, ec);
    folder = folder.parent_path();
    bool interfaceLeft = false;
    for (const fs::directory_entry& child : fs::directory_iterator(folder, ec))
        interfaceLeft = interfaceLeft || child.is_directory(ec);
    if (!interfaceLeft)
        fs::remove_all(folder, ec);
}

} // namespace vexlo::sim
