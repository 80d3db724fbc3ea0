// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/hidraw/LockHolder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <vector>

namespace vexlo::device::hidraw {

namespace {

constexpr const char* kProcLocks = "/proc/locks";
constexpr std::size_t kMaxNameBytes = 64;

std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        if (j > i)
            words.push_back(line.substr(i, j - i));
        i = j;
    }
    return words;
}

template <typename T> bool ParseWhole(std::string_view text, int base, T& out)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// "MAJOR:MINOR:INODE" with the device numbers in hexadecimal, the inode in decimal.
bool SameFile(std::string_view field, dev_t device, ino_t inode)
{
    const std::size_t c1 = field.find(':');
    const std::size_t c2 = c1 == std::string_view::npos ? c1 : field.find(':', c1 + 1);
    if (c2 == std::string_view::npos)
        return false;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long number = 0;
    return ParseWhole(field.substr(0, c1), 16, major)
        && ParseWhole(field.substr(c1 + 1, c2 - c1 - 1), 16, minor)
        && ParseWhole(field.substr(c2 + 1), 10, number) && major == ::major(device)
        && minor == ::minor(device) && number == inode;
}

} // namespace

std::optional<pid_t> FindFlockHolder(std::string_view procLocks, dev_t device, ino_t inode)
{
    std::size_t at = 0;
    while (at < procLocks.size()) {
        std::size_t end = procLocks.find('\n', at);
        if (end == std::string_view::npos)
            end = procLocks.size();
        const std::vector<std::string_view> w = Words(procLocks.substr(at, end - at));
        at = end + 1;
        // "1: FLOCK  ADVISORY  WRITE 4321 00:05:812 0 EOF"; a waiter has "->" after the number.
        if (w.size() < 6 || w[1] != "FLOCK")
            continue;
        pid_t pid = 0;
        if (ParseWhole(w[4], 10, pid) && pid > 0 && SameFile(w[5], device, inode))
            return pid;
    }
    return std::nullopt;
}

std::string DescribeProcess(pid_t pid)
{
    const std::string number = std::to_string(pid);
    std::ifstream comm("/proc/" + number + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.size() > kMaxNameBytes)
        name.resize(kMaxNameBytes);
    if (name.empty())
        return "process " + number;
    return name + " (process " + number + ")";
}

std::string DescribeLockHolder(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return {};
    std::ifstream in(kProcLocks);
    std::ostringstream text;
    text << in.rdbuf();
    const std::optional<pid_t> pid = FindFlockHolder(text.str(), st.st_dev, st.st_ino);
    return pid ? DescribeProcess(*pid) : std::string();
}

} // namespace vexlo::device::hidraw
