// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace vexlo::device {

// SIGTERM, SIGINT and SIGHUP (logout, Ctrl+C, a closed terminal) turned into a readable
// descriptor through a self-pipe, so that a program's own loop (a socket notifier, poll(2))
// ends it with its normal exit. The handlers are the process's while one instance lives;
// the previous ones come back when it is destroyed. A signal ignored when the instance is
// made (nohup ignores SIGHUP) stays ignored. Needs no blocked signals, so programs
// started meanwhile get the usual ones. Make and destroy it on the main thread.
class TerminationSignals {
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up (another instance lives): the
    // signals then keep their previous handling.
    bool Valid() const { return readFd_ >= 0; }
    // Readable once a signal came, until Take reads it; -1 when not valid.
    int Fd() const { return readFd_; }
    // Reads what came without blocking: the number of the first signal, 0 when none came.
    int Take();
    // Blocks until a signal comes (its number) or timeoutMs passes (0; negative: no limit).
    int Wait(int timeoutMs);

private:
    int readFd_ = -1;
    int writeFd_ = -1;
};

} // namespace vexlo::device
