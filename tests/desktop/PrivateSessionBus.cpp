// Every test process of test_desktop gets a session bus of its own, so that no test talks
// to (or takes a name on) the bus of the person running the tests.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/types.h>

namespace {

class PrivateSessionBus : public ::testing::Environment {
public:
    void SetUp() override
    {
        // --fork returns once the bus listens; it prints its address, then its process id.
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        ASSERT_NE(out, nullptr) << "dbus-daemon cannot be started";
        char address[512] = {};
        char pid[32] = {};
        const bool read = std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out);
        ::pclose(out);
        ASSERT_TRUE(read) << "dbus-daemon did not start (Debian package dbus-daemon)";
        std::string line = address;
        line.erase(line.find_last_not_of('\n') + 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);
        pid_ = std::atoi(pid);
    }

    void TearDown() override
    {
        if (pid_ > 0)
            ::kill(pid_t(pid_), SIGTERM);
    }

private:
    int pid_ = 0;
};

const auto* const kBus = ::testing::AddGlobalTestEnvironment(new PrivateSessionBus);

} // namespace
