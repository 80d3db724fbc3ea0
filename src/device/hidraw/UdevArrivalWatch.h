// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/hidraw/PolledArrivalWatch.h"

#include <memory>

struct udev;
struct udev_monitor;

namespace vexlo::device::hidraw {

// Arrivals of hidraw nodes announced by udev ("add", "bind" or "change" of subsystem
// hidraw). udev announces a node after its rules have run, so the access rights a rule
// gives are in place, whereas the node can be in /dev before that.
class UdevArrivalWatch : public PolledArrivalWatch {
public:
    // nullptr when udev does not run here or its monitor cannot be made.
    static std::unique_ptr<UdevArrivalWatch> Create();
    ~UdevArrivalWatch() override;
    UdevArrivalWatch(const UdevArrivalWatch&) = delete;
    UdevArrivalWatch& operator=(const UdevArrivalWatch&) = delete;

protected:
    int WatchFd() const override { return fd_; }
    bool DrainArrivals() override;

private:
    UdevArrivalWatch(udev* context, udev_monitor* monitor);

    udev* context_;
    udev_monitor* monitor_;
    int fd_;
};

} // namespace vexlo::device::hidraw
