// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/HidBackend.h"

namespace vexlo::device::hidraw {

// An ArrivalWatch over one descriptor that poll(2) reports readable when the system has
// news; the subclass reads the news and tells whether any of it may be an arrival.
class PolledArrivalWatch : public ArrivalWatch {
public:
    DeviceWait Wait(int stopFd, int timeoutMs) override;

protected:
    // The descriptor to poll; -1 makes Wait return Unsupported.
    virtual int WatchFd() const = 0;
    // Reads everything pending without blocking; true when any of it may be an arrival.
    virtual bool DrainArrivals() = 0;
};

} // namespace vexlo::device::hidraw
