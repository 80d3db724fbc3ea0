// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/hidraw/UdevArrivalWatch.h"

#include <libudev.h>
#include <string_view>
#include <unistd.h>

namespace vexlo::device::hidraw {

namespace {

// udev's own sign that its daemon runs; without the daemon a monitor hears nothing.
constexpr const char* kUdevControlSocket = "/run/udev/control";

} // namespace

std::unique_ptr<UdevArrivalWatch> UdevArrivalWatch::Create()
{
    if (::access(kUdevControlSocket, F_OK) != 0)
        return nullptr;
    udev* context = ::udev_new();
    if (!context)
        return nullptr;
    udev_monitor* monitor = ::udev_monitor_new_from_netlink(context, "udev");
    if (!monitor || ::udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0
        || ::udev_monitor_enable_receiving(monitor) < 0 || ::udev_monitor_get_fd(monitor) < 0) {
        if (monitor)
            ::udev_monitor_unref(monitor);
        ::udev_unref(context);
        return nullptr;
    }
    return std::unique_ptr<UdevArrivalWatch>(new UdevArrivalWatch(context, monitor));
}

UdevArrivalWatch::UdevArrivalWatch(udev* context, udev_monitor* monitor)
    : context_(context)
    , monitor_(monitor)
    , fd_(::udev_monitor_get_fd(monitor))
{
}

UdevArrivalWatch::~UdevArrivalWatch()
{
    ::udev_monitor_unref(monitor_);
    ::udev_unref(context_);
}

bool UdevArrivalWatch::DrainArrivals()
{
    bool arrived = false;
    // The monitor's socket does not block: receiving returns null once nothing is left.
    while (udev_device* device = ::udev_monitor_receive_device(monitor_)) {
        const char* action = ::udev_device_get_action(device);
        const std::string_view what = action ? action : "";
        if (what == "add" || what == "bind" || what == "change")
            arrived = true;
        ::udev_device_unref(device);
    }
    return arrived;
}

} // namespace vexlo::device::hidraw
