// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/hidraw/InotifyArrivalWatch.h"

#include "device/hidraw/HidrawBackend.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>

namespace vexlo::device::hidraw {

namespace {

constexpr uint32_t kArrivalMask = IN_CREATE | IN_MOVED_TO | IN_ATTRIB;
constexpr uint32_t kFolderGoneMask = IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kParentMask = IN_DELETE | IN_MOVED_FROM;
constexpr std::string_view kNodePrefix = "hidraw";

// A node, not its lock file nor a name on its way into place.
bool IsNodeName(std::string_view name)
{
    const std::string_view lock = kLockFileSuffix;
    return name.substr(0, kNodePrefix.size()) == kNodePrefix
        && !(name.size() >= lock.size() && name.substr(name.size() - lock.size()) == lock);
}

} // namespace

std::unique_ptr<InotifyArrivalWatch> InotifyArrivalWatch::Create(const std::string& devDir)
{
    UniqueFd fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd || ::inotify_add_watch(fd.get(), devDir.c_str(), kArrivalMask | kFolderGoneMask | IN_ONLYDIR) < 0)
        return nullptr;
    std::filesystem::path folder(devDir);
    if (!folder.has_filename())
        folder = folder.parent_path();
    const std::filesystem::path parent = folder.parent_path();
    const int parentWatch = parent.empty() || parent == folder
        ? -1
        : ::inotify_add_watch(fd.get(), parent.c_str(), kParentMask | IN_ONLYDIR);
    return std::unique_ptr<InotifyArrivalWatch>(
        new InotifyArrivalWatch(std::move(fd), parentWatch, folder.filename().string()));
}

bool InotifyArrivalWatch::DrainArrivals()
{
    bool arrived = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            const std::string_view entry(name, event.len > 0 ? ::strnlen(name, event.len) : 0);
            if (parentWatch_ >= 0 && event.wd == parentWatch_) {
                // The parent tells of the folder leaving it at once.
                if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) && entry == folderName_) {
                    gone_ = true;
                    arrived = true;
                }
            } else if (event.mask & (IN_IGNORED | kFolderGoneMask)) {
                gone_ = true; // the folder was removed or moved: nothing more will come
                arrived = true;
            } else if (event.mask & IN_Q_OVERFLOW) {
                arrived = true; // events were lost: look again
            } else if (!entry.empty() && IsNodeName(entry)) {
                arrived = true;
            }
        }
    }
    return arrived;
}

} // namespace vexlo::device::hidraw
