// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/KeyEventListener.h"

#include "device/Commands.h"
#include "device/KeyboardModels.h"

#include <chrono>
#include <vector>

namespace vexlo::device {

// Turns the keyboard's event reports into timer and tray icon calls on a sink. A worker searches
// the enumerated paths, opens the first matching interface and passes the first usage of each
// report to HandleEvent until a read fails, then searches again. The worker can be asleep on a
// timer, on an arrival watch or in a read, so Stop has a separate means of ending each. Tray
// events run on threads of their own, put in order by a ticket pair and collected through a list
// under trayMutex_.
KeyEventListener::KeyEventListener(DeviceLink& link, PresenceState& state, PresenceSink& sink)
    : link_(link)
    , state_(state)
    , sink_(sink)
{
}

KeyEventListener::~KeyEventListener()
{
    Stop();
}

void KeyEventListener::Start()
{
    // Stop leaves this signalled, so without the reset a restarted worker would be told to stop at
    // its first arrival wait.
    stopWake_.Reset();
    worker_.Start(kThreadName, [this] { KeyEventThread(); });
}

void KeyEventListener::Stop()
{
    // Requested before eventMutex_ is taken, so that an OpenEventInterface which gets the mutex
    // afterwards sees the request and opens nothing.
    worker_.RequestStop();
    stopWake_.Signal();
    {
        std::lock_guard lock(eventMutex_);
        // The worker reads without a time limit; closing the device is what ends that read.
        if (eventDevice_)
            eventDevice_->Close();
    }
    // The worker goes first because its events start tray threads; reaping earlier could miss one.
    worker_.Join();
    ReapTrayThreads(true);
}

bool KeyEventListener::OpenEventInterface(CHidDevice& device, const std::string& path)
{
    {
        // Opening under eventMutex_ lets Stop either come first (nothing is opened) or find
        // the device open and close it.
        std::lock_guard lock(eventMutex_);
        if (Stopping() || !device.Open(path, true, false, true, false))
            return false;
    }
    // Several interfaces can carry the same ids in their paths, so the usage page and usage
    // decide. A report length of 0 would leave nothing to read.
    const bool matches = IsKeyboardCollection(device, path, kEventUsagePage, kEventUsage)
        && device.Capabilities().InputReportByteLength > 0;
    if (!matches)
        device.Close();
    return matches;
}

bool KeyEventListener::WaitForArrival(std::unique_ptr<ArrivalWatch>& arrivals, bool refused)
{
    if (arrivals) {
        // A refused node may become usable without any arrival, so the wait is then limited to one
        // scan interval; otherwise only an arrival or a stop needs to end it.
        const DeviceWait waited = arrivals->Wait(stopWake_.Fd(), refused ? kScanIntervalMs : -1);
        if (waited == DeviceWait::Stopped)
            return false;
        if (waited != DeviceWait::Unsupported)
            return !Stopping();
        arrivals.reset(); // the watch ended with its folder: search on the timer meanwhile
    }
    return Wait(kScanIntervalMs);
}

void KeyEventListener::KeyEventThread()
{
    // Made before the first search, so that nothing arriving after it goes unseen.
    std::unique_ptr<ArrivalWatch> arrivals = link_.Backend().WatchArrivals();
    CHidDevice* device = nullptr;
    {
        std::lock_guard lock(eventMutex_);
        // The device is kept after the thread ends, so a later Start uses the same object.
        if (!eventDevice_)
            eventDevice_ = std::make_unique<CHidDevice>(link_.Backend());
        device = eventDevice_.get();
    }
    while (!Stopping()) {
        // A dropped watch is replaced before enumerating, so an interface arriving during the
        // search still ends the next wait.
        if (!arrivals)
            arrivals = link_.Backend().WatchArrivals();
        if (!device->Enumerate())
            return;
        bool refused = false; // a node that may open later, without an arrival
        while (const std::optional<std::string> path = device->NextPath()) {
            if (!IsSupportedKeyboardPath(*path))
                continue;
            if (!OpenEventInterface(*device, *path)) {
                const OpenFailure why = device->LastOpenFailure();
                // Stays true once one node was refused, even if later paths fail for other
                // reasons.
                refused = refused || why == OpenFailure::NoAccess || why == OpenFailure::Failed;
                continue;
            }
            // This thread decodes with buffers of its own: Stop may close the device and
            // reset what it learnt while a report is being decoded here.
            InputReportDecoder decoder = device->Decoder();
            std::vector<uint8_t> report(device->Capabilities().InputReportByteLength);
            std::size_t length = 0;
            // If Stop closed the device just after it was opened, the capabilities are already
            // reset, the buffer has size 0 and the loop is skipped.
            while (!report.empty() && device->Read(report, &length, -1)) {
                decoder.Unpack(std::span<const uint8_t>(report.data(), length));
                HandleEvent(decoder.FirstUsage());
            }
            device->Close();
            // The path list may be out of date after a failed read, so the search starts over with
            // a fresh enumeration.
            break;
        }
        device->FreePaths();
        ReapTrayThreads(false);
        if (!WaitForArrival(arrivals, refused))
            return;
    }
}

void KeyEventListener::HandleEvent(uint16_t code)
{
    switch (code) {
    case kEventLightingChanged:
        // The keyboard changed a lighting record by itself.
        link_.Known().Forget(KnownMemory::Area::Parameters, 0, kLightingRecordSize * kProfileCount);
        // Started after the known lighting records are forgotten, so the timer cannot run ahead of
        // that.
        sink_.StartTimer(kTimerLightingChanged);
        break;
    case kEventProfileChanged:
        sink_.StartTimer(kTimerProfileChanged);
        break;
    case kEventTrayIconRestore:
    case kEventTrayIconAlternative:
        StartTrayThread(code);
        break;
    default:
        break; // 0x1801..0x1804, 0 and the rest mean nothing to the program
    }
}

void KeyEventListener::StartTrayThread(uint16_t code)
{
    ReapTrayThreads(false);
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Drawn on the calling thread, not in the new one, so tickets follow the order of events
    // however the threads are scheduled. Ticket 1 waits until ticket 0 has raised trayServing_
    // from 0 to 1.
    const uint64_t ticket = trayNextTicket_.fetch_add(1);
    std::thread thread([this, code, done, ticket] {
        while (trayServing_.load(std::memory_order_acquire) != ticket)
            std::this_thread::sleep_for(std::chrono::milliseconds(kTrayPollMs));
        // The remembered icon is read when the thread's turn comes, not when the event arrived.
        sink_.SetTrayIcon(code == kEventTrayIconAlternative ? kTrayIconAlt : state_.RememberedTrayIcon());
        std::this_thread::sleep_for(std::chrono::milliseconds(kTrayPollMs));
        // Each thread must pass the turn on; otherwise all later tickets would wait forever, and
        // so would the join in Stop.
        trayServing_.fetch_add(1, std::memory_order_release);
        // Set last, so a thread reaped because of this flag has nothing left to do and its join is
        // brief.
        done->store(true);
    });
    std::lock_guard lock(trayMutex_);
    trayThreads_.push_back({ std::move(thread), std::move(done) });
}

void KeyEventListener::ReapTrayThreads(bool all)
{
    // Entries are moved out under the mutex and joined after it is released, so a slow join does
    // not block the list.
    std::list<TrayThread> finished;
    {
        std::lock_guard lock(trayMutex_);
        for (auto it = trayThreads_.begin(); it != trayThreads_.end();) {
            if (all || it->done->load()) {
                finished.push_back(std::move(*it));
                it = trayThreads_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (TrayThread& t : finished)
        t.thread.join();
}

} // namespace vexlo::device
