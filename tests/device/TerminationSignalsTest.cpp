// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/TerminationSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>

using vexlo::device::TerminationSignals;

namespace {

int caughtByPrevious = 0;
void PreviousHandler(int signal)
{
    caughtByPrevious = signal;
}

bool Readable(int fd)
{
    pollfd p { fd, POLLIN, 0 };
    return ::poll(&p, 1, 0) == 1;
}

} // namespace

TEST(TerminationSignals, EachSignalIsReadFromTheDescriptorInsteadOfEndingTheProcess)
{
    const auto previous = std::signal(SIGTERM, PreviousHandler);
    {
        TerminationSignals signals;
        ASSERT_TRUE(signals.Valid());
        EXPECT_EQ(signals.Wait(0), 0);
        for (const int sig : { SIGTERM, SIGINT, SIGHUP }) {
            ASSERT_EQ(::raise(sig), 0);
            EXPECT_TRUE(Readable(signals.Fd())) << sig;
            EXPECT_EQ(signals.Take(), sig);
            EXPECT_FALSE(Readable(signals.Fd())) << sig;
        }
        ::raise(SIGINT);
        ::raise(SIGTERM);
        EXPECT_EQ(signals.Wait(-1), SIGINT); // the first one counts; both are read
        EXPECT_EQ(signals.Take(), 0);

        // One process has one set of handlers.
        TerminationSignals second;
        EXPECT_FALSE(second.Valid());
        EXPECT_EQ(second.Wait(0), 0);
    }
    // The handler from before comes back.
    ::raise(SIGTERM);
    EXPECT_EQ(caughtByPrevious, SIGTERM);
    std::signal(SIGTERM, previous);
}

// nohup starts a program with SIGHUP ignored so that it outlives the terminal; taking the
// signal over would end it at logout after all.
TEST(TerminationSignals, ASignalIgnoredByTheStarterStaysIgnored)
{
    const auto previous = std::signal(SIGHUP, SIG_IGN);
    {
        TerminationSignals signals;
        ASSERT_TRUE(signals.Valid());
        ASSERT_EQ(::raise(SIGHUP), 0);
        EXPECT_FALSE(Readable(signals.Fd()));
        ASSERT_EQ(::raise(SIGTERM), 0); // the others are still taken
        EXPECT_EQ(signals.Take(), SIGTERM);
    }
    EXPECT_EQ(std::signal(SIGHUP, previous), SIG_IGN) << "the ignored signal was not left as it was";
}
