// SPDX-License-Identifier: GPL-3.0-or-later
// Every test process of test_desktop gets a session bus and a system bus of its own, so that
// no test talks to (or takes a name on) the buses of the person running the tests.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>

namespace {

// Starts a dbus-daemon (--fork returns once it listens; it prints its address, then its
// process id) and puts its address into `variable`; 0 when it could not be started.
int StartBus(const char* variable)
{
    FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (!out)
        return 0;
    char address[512] = {};
    char pid[32] = {};
    const bool read = std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out);
    ::pclose(out);
    if (!read)
        return 0;
    std::string line = address;
    line.erase(line.find_last_not_of('\n') + 1);
    ::setenv(variable, line.c_str(), 1);
    return std::atoi(pid);
}

// A session bus, and a bus standing in for the system bus (where the tests run a fake logind).
class PrivateSessionBus : public ::testing::Environment {
public:
    void SetUp() override
    {
        sessionPid_ = StartBus("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_NE(sessionPid_, 0) << "dbus-daemon did not start (Debian package dbus-daemon)";
        systemPid_ = StartBus("DBUS_SYSTEM_BUS_ADDRESS");
        ASSERT_NE(systemPid_, 0) << "dbus-daemon did not start a second bus";
    }

    void TearDown() override
    {
        for (int pid : { sessionPid_, systemPid_ })
            if (pid > 0)
                ::kill(pid_t(pid), SIGTERM);
    }

private:
    int sessionPid_ = 0;
    int systemPid_ = 0;
};

const auto* const kBus = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

} // namespace
