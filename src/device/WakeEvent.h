// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace vexlo::device {

// An eventfd that one thread sleeps on in poll(2) beside device descriptors and another
// thread signals, to cut such a sleep short (a stop request). Signal and Reset are safe from
// any thread; Fd is -1 when no eventfd could be made.
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    int Fd() const { return fd_; }
    // Makes Fd readable until Reset.
    void Signal();
    // Makes Fd unreadable again.
    void Reset();

private:
    int fd_;
};

} // namespace vexlo::device
