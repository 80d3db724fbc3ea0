// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/hidraw/PolledArrivalWatch.h"
#include "device/hidraw/UniqueFd.h"

#include <memory>
#include <string>

namespace vexlo::device::hidraw {

// Arrivals in a device folder seen through inotify(7): a "hidraw*" node created, moved in,
// or given other access rights. Used where udev does not run, and for simulated trees, whose
// nodes appear ready in one step (moved into place). When the folder itself goes away (removed
// or moved, seen also from its parent folder, as a file still open in it delays the folder's
// own report) the watch says Unsupported from then on, so the caller scans on a timer.
class InotifyArrivalWatch : public PolledArrivalWatch {
public:
    // nullptr when the folder cannot be watched.
    static std::unique_ptr<InotifyArrivalWatch> Create(const std::string& devDir);

protected:
    int WatchFd() const override { return gone_ ? -1 : fd_.get(); }
    bool DrainArrivals() override;

private:
    InotifyArrivalWatch(UniqueFd fd, int parentWatch, std::string folderName)
        : fd_(std::move(fd))
        , parentWatch_(parentWatch)
        , folderName_(std::move(folderName))
    {
    }

    UniqueFd fd_;
    int parentWatch_; // -1: the parent folder is not watched
    std::string folderName_; // the watched folder's name in its parent
    bool gone_ = false;
};

} // namespace vexlo::device::hidraw
