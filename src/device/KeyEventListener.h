// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/DeviceLink.h"
#include "device/HidDevice.h"
#include "device/PresenceSink.h"
#include "device/PresenceState.h"
#include "device/StoppableThread.h"
#include "device/WakeEvent.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace vexlo::device {

// Listens on the keyboard's consumer-control interface (EventDevice) for the keyboard's own
// event reports and forwards them: 0x0401 -> timer 1051, 0x0402 -> timer 1053, 0x1811 -> tray
// icon 142 and 0x1810 -> the remembered icon; every other code is ignored. On a node that
// also carries the vendor collection its replies are never read as events. Each tray event
// runs on a short-lived thread; the threads take turns (one at a time, polling every 1 ms)
// in the order their events arrived, so the last event's icon is the one left showing.
// Between searches it sleeps until an interface arrives where the backend tells arrivals,
// else (or while a node refuses this user) for kScanIntervalMs.
class KeyEventListener {
public:
    static constexpr int kScanIntervalMs = 1000; // wait between searches for the interface
    static constexpr int kTrayPollMs = 1; // how often a tray thread retries the busy flag
    static constexpr const char* kThreadName = "key-events";

    KeyEventListener(DeviceLink& link, PresenceState& state, PresenceSink& sink);
    ~KeyEventListener();
    KeyEventListener(const KeyEventListener&) = delete;
    KeyEventListener& operator=(const KeyEventListener&) = delete;

    // Runs KeyEventThread on a thread of its own. Does nothing when it already runs.
    void Start();
    // Closes EventDevice (ending a waiting read), makes KeyEventThread return, and waits for
    // it and for every tray thread.
    void Stop();

    // The thread's body: find the interface, read event reports until a read fails, search
    // again on the next arrival (or every second); returns on Stop or when enumeration
    // fails. Blocks.
    void KeyEventThread();

    // Acts on the first usage of one event report (see the class comment). Does not block.
    void HandleEvent(uint16_t code);

private:
    struct TrayThread {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    bool OpenEventInterface(CHidDevice& device, const std::string& path);
    void StartTrayThread(uint16_t code);
    void ReapTrayThreads(bool all);
    bool Stopping() const { return worker_.Stopping(); }
    bool Wait(int ms) { return worker_.Wait(ms); } // false when Stop was asked
    // Sleeps until the next search is due; false when Stop was asked. A watch that ended
    // (its folder went away) is dropped; the search loop makes it again.
    bool WaitForArrival(std::unique_ptr<ArrivalWatch>& arrivals, bool refused);

    DeviceLink& link_;
    PresenceState& state_;
    PresenceSink& sink_;

    std::mutex eventMutex_; // guards eventDevice_ creation and its opening against Stop
    std::unique_ptr<CHidDevice> eventDevice_;

    // The busy flag of the tray threads, as a ticket pair: a thread may work when the ticket
    // it drew at its event equals trayServing_.
    std::atomic<uint64_t> trayNextTicket_ { 0 };
    std::atomic<uint64_t> trayServing_ { 0 };
    std::mutex trayMutex_;
    std::list<TrayThread> trayThreads_;

    WakeEvent stopWake_;
    StoppableThread worker_;
};

} // namespace vexlo::device
