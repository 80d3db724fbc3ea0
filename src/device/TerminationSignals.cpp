// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/TerminationSignals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace vexlo::device {

namespace {

constexpr std::array kSignals = { SIGTERM, SIGINT, SIGHUP };

// The write end the handler uses: a handler can reach no object, and one process has one
// set of handlers.
std::atomic<int> handlerFd { -1 };
std::array<struct sigaction, kSignals.size()> previousActions {};

void OnSignal(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already tells that a signal came.
    [[maybe_unused]] const ssize_t n = ::write(handlerFd.load(), &number, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    int expected = -1;
    if (!handlerFd.compare_exchange_strong(expected, fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], nullptr, &previousActions[i]);
        // A signal the starter chose to ignore stays ignored: `nohup vexloctl serve &` must
        // outlive the terminal's SIGHUP.
        if (previousActions[i].sa_handler != SIG_IGN)
            ::sigaction(kSignals[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    if (!Valid())
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &previousActions[i], nullptr);
    handlerFd.store(-1);
    ::close(readFd_);
    ::close(writeFd_);
}

int TerminationSignals::Take()
{
    if (!Valid())
        return 0;
    int first = 0;
    unsigned char numbers[16];
    for (;;) {
        const ssize_t n = ::read(readFd_, numbers, sizeof numbers);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return first;
        if (first == 0)
            first = numbers[0];
    }
}

int TerminationSignals::Wait(int timeoutMs)
{
    if (!Valid())
        return 0;
    pollfd fd { readFd_, POLLIN, 0 };
    for (;;) {
        const int n = ::poll(&fd, 1, timeoutMs);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 ? Take() : 0;
    }
}

} // namespace vexlo::device
