#pragma once

#include <signal.h>

namespace vexlo::cli {

// SIGINT, SIGTERM and SIGHUP taken as readable events of a file descriptor for as long as
// the object lives: they are blocked in the constructing thread (threads it starts later
// inherit the mask) and read through a signalfd. Make it before starting any thread. The
// destructor takes a signal that arrived, so unblocking does not deliver it, and restores
// the previous mask.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Readable once one of the signals arrived; -1 when it could not be opened.
    int Fd() const { return fd_; }

private:
    sigset_t previous_ {};
    int fd_ = -1;
};

} // namespace vexlo::cli
