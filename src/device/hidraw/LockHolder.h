// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace vexlo::device::hidraw {

// The process holding a flock(2) lock on the file with this device (of its file system)
// and inode, as a /proc/locks text lists it; waiters ("->") are not holders. nullopt when
// no such lock is listed.
std::optional<pid_t> FindFlockHolder(std::string_view procLocks, dev_t device, ino_t inode);

// "name (process N)" with the name from /proc/N/comm; "process N" when it cannot be read.
std::string DescribeProcess(pid_t pid);

// Who holds the flock(2) lock on an open descriptor, described as above; empty when it
// cannot be known (no /proc, another pid namespace, already released).
std::string DescribeLockHolder(int fd);

} // namespace vexlo::device::hidraw
