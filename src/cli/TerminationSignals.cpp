#include "cli/TerminationSignals.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace vexlo::cli {

TerminationSignals::TerminationSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &signals, &previous_);
    fd_ = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0)
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (fd_ < 0)
        return;
    signalfd_siginfo taken {};
    while (::read(fd_, &taken, sizeof taken) == ssize_t(sizeof taken)) { }
    ::close(fd_);
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace vexlo::cli
