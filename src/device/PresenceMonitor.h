// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/DeviceLink.h"
#include "device/PresenceSink.h"
#include "device/PresenceState.h"
#include "device/StoppableThread.h"
#include "device/WakeEvent.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace vexlo::device {

// Keeps KeyboardConnected and CommandDevice current: finds the keyboard's vendor interface,
// notices its removal, and reports every change through OnKeyboardPresence, which reads the
// factory key map and the status block on attach and tells the main window. Where the
// backend tells of events it sleeps until one comes: a hang-up of CommandDevice while
// present, an arriving interface while absent. Elsewhere it probes on a timer.
class PresenceMonitor {
public:
    static constexpr int kPresentProbeMs = 100; // wait between probes while present
    static constexpr int kAbsentScanMs = 1000; // wait between scans while absent
    static constexpr int kStartDelayMs = 10; // first wait when AutoShowDone is already set
    // Scan retry while a keyboard's node refuses this user: new access rights need not come
    // with an event.
    static constexpr int kRefusedRetryMs = kAbsentScanMs;
    static constexpr const char* kThreadName = "presence";

    PresenceMonitor(DeviceLink& link, PresenceState& state, PresenceSink& sink);
    ~PresenceMonitor();
    PresenceMonitor(const PresenceMonitor&) = delete;
    PresenceMonitor& operator=(const PresenceMonitor&) = delete;

    // Runs PresenceThread on a thread of its own. Does nothing when it already runs.
    void Start();
    // Makes PresenceThread return and waits for it; an exchange in progress ends first
    // (bounded by its time-outs), a box on screen must be closed first.
    void Stop();

    // The thread's body: the initial probe, then PresenceStep and a wait for the next event
    // (or the timed wait PresenceStep asks for), until Stop or until enumeration fails.
    // Blocks.
    void PresenceThread();

    // One pass of the presence loop without the wait: a probe of CommandDevice's path while
    // connected; a scan that attaches the first matching vendor interface when not connected
    // or when the probe found the keyboard gone (removal and re-scan in the same pass). A scan
    // that attaches nothing tells why in link.LastScanFailure(). Returns the wait in ms before
    // the next pass, or nullopt when enumeration failed (the thread ends).
    std::optional<int> PresenceStep() { return Step(false); }

    // Reports a presence change to the rest of the program (attach reads, messages, tray
    // icon, first-time window opening). Only the presence thread calls it.
    void OnKeyboardPresence(bool connected);

    bool LastReportedPresence() const { return lastReported_.load(); }

    // On by default. Off (for a program that reads only what it needs), an attach opens the
    // interface and reports it without reading the factory key map or the status block.
    void SetAttachReads(bool on) { attachReads_.store(on); }

private:
    // What ended the wait between two passes.
    enum class Wake { Pass, Removed, Stop };

    // PresenceStep; commandDeviceGone: CommandDevice hung up, so the probe is skipped.
    std::optional<int> Step(bool commandDeviceGone);
    // Sleeps until the next pass is due: CommandDevice's hang-up while connected, an arrival
    // while not (or kRefusedRetryMs after a refused open), else the timed wait of timedMs.
    Wake WaitForChange(int timedMs);
    // Opens path as CommandDevice; true when it is the keyboard's vendor collection in the
    // expected shape and the device's own ids match those of the path. Leaves the device open
    // only then; else *failure says why, and *found what a vendor collection of another shape
    // offers.
    bool OpenCommandInterface(const std::string& path, OpenFailure* failure, std::string* found);
    bool InitialProbe();
    bool Wait(int ms) { return worker_.Wait(ms); } // false when Stop was asked

    DeviceLink& link_;
    PresenceState& state_;
    PresenceSink& sink_;
    std::atomic<bool> lastReported_ { false };
    std::atomic<bool> attachReads_ { true };
    bool firstScanDone_ = false;
    std::optional<ScanFailure> reportedFailure_; // the last one told to the sink since an attach
    std::unique_ptr<ArrivalWatch> arrivals_;

    WakeEvent stopWake_;
    StoppableThread worker_;
};

} // namespace vexlo::device
