// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/hidraw/PolledArrivalWatch.h"

#include "device/Deadline.h"

#include <cerrno>
#include <poll.h>

namespace vexlo::device::hidraw {

DeviceWait PolledArrivalWatch::Wait(int stopFd, int timeoutMs)
{
    const Deadline deadline(timeoutMs);
    for (;;) {
        const int fd = WatchFd();
        if (fd < 0)
            return DeviceWait::Unsupported;
        pollfd fds[2] = { { stopFd, POLLIN, 0 }, { fd, POLLIN, 0 } };
        const int n = ::poll(fds, 2, deadline.RemainingMs());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return DeviceWait::Unsupported;
        if (fds[0].revents != 0)
            return DeviceWait::Stopped;
        if (n == 0)
            return DeviceWait::TimedOut;
        // Whatever else came (a lock file, a removal) is read and slept through.
        if (DrainArrivals())
            return DeviceWait::Event;
    }
}

} // namespace vexlo::device::hidraw
