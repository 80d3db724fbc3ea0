// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Figures of a running process read from /proc: its CPU time and values of its status file.

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace vexlo::bench {

// utime + stime of a process in seconds; 0 when it cannot be read.
inline double CpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// One value ("VmRSS", "voluntary_ctxt_switches", ...) of a /proc status file; 0 when missing.
inline unsigned long long StatusValue(const std::string& file, const std::string& key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stoull(line.substr(key.size() + 1));
    return 0;
}

// Resident memory of a process in megabytes.
inline double ResidentMb(pid_t pid)
{
    return static_cast<double>(StatusValue("/proc/" + std::to_string(pid) + "/status", "VmRSS")) / 1024.0;
}

} // namespace vexlo::bench
