// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What a thread of this process is doing, as the kernel tells it in /proc: a test's witness
// that a thread sleeps in its wait before something is meant to wake it, or that a worker
// sleeps without a time limit (so nothing can happen until an event comes).
#include <fstream>
#include <optional>
#include <string>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include <dirent.h>

namespace vexlo::test {

inline pid_t CurrentThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// The system call thread `tid` of this process sleeps in, with its arguments; nullopt while
// it runs, sleeps outside a system call, or is gone.
struct SleepingCall {
    long number = -1;
    unsigned long long args[6] {};
};
inline std::optional<SleepingCall> SleepingIn(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string word;
    if (!(in >> word) || word == "running")
        return std::nullopt;
    SleepingCall call;
    try {
        call.number = std::stol(word);
        for (unsigned long long& arg : call.args) {
            if (!(in >> word))
                return std::nullopt;
            arg = std::stoull(word, nullptr, 16);
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (call.number < 0)
        return std::nullopt;
    return call;
}

// True while thread `tid` sleeps in poll(2) or ppoll(2); untimedOnly: only in one without a
// time limit.
inline bool SleepsInPoll(pid_t tid, bool untimedOnly = false)
{
    const std::optional<SleepingCall> call = SleepingIn(tid);
    if (!call)
        return false;
    if (call->number == SYS_poll)
        return !untimedOnly || static_cast<int>(call->args[2] & 0xFFFFFFFFu) < 0;
    if (call->number == SYS_ppoll)
        return !untimedOnly || call->args[2] == 0;
    return false;
}

// The ids of this process's threads named `name` (pthread_setname_np).
inline std::vector<pid_t> ThreadsNamed(const std::string& name)
{
    std::vector<pid_t> found;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return found;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            found.push_back(static_cast<pid_t>(std::stol(entry->d_name)));
    }
    ::closedir(tasks);
    return found;
}

// True when a thread named `name` runs and every such thread sleeps in poll(2) or ppoll(2)
// without a time limit.
inline bool NamedThreadsSleepUntimed(const std::string& name)
{
    const std::vector<pid_t> threads = ThreadsNamed(name);
    if (threads.empty())
        return false;
    for (const pid_t tid : threads)
        if (!SleepsInPoll(tid, true))
            return false;
    return true;
}

// True when a thread named `name` runs and every such thread sleeps in system call `number`
// (SYS_futex: a condition variable's timed or untimed wait).
inline bool NamedThreadsSleepIn(const std::string& name, long number)
{
    const std::vector<pid_t> threads = ThreadsNamed(name);
    if (threads.empty())
        return false;
    for (const pid_t tid : threads) {
        const std::optional<SleepingCall> call = SleepingIn(tid);
        if (!call || call->number != number)
            return false;
    }
    return true;
}

} // namespace vexlo::test
