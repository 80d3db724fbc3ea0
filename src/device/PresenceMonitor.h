#pragma once

#include "device/DeviceLink.h"
#include "device/PresenceSink.h"
#include "device/PresenceState.h"
#include "device/StoppableThread.h"

#include <atomic>
#include <optional>
#include <string>

namespace vexlo::device {

// Keeps KeyboardConnected and CommandDevice current: finds the keyboard's vendor interface,
// probes it while present, and reports every change through OnKeyboardPresence, which reads
// the factory key map and the status block on attach and tells the main window.
class PresenceMonitor {
public:
    static constexpr int kPresentProbeMs = 100; // wait between probes while present
    static constexpr int kAbsentScanMs = 1000; // wait between scans while absent
    static constexpr int kStartDelayMs = 10; // first wait when AutoShowDone is already set

    PresenceMonitor(DeviceLink& link, PresenceState& state, PresenceSink& sink);
    ~PresenceMonitor();
    PresenceMonitor(const PresenceMonitor&) = delete;
    PresenceMonitor& operator=(const PresenceMonitor&) = delete;

    // Runs PresenceThread on a thread of its own. Does nothing when it already runs.
    void Start();
    // Makes PresenceThread return and waits for it; an exchange in progress ends first
    // (bounded by its time-outs), a box on screen must be closed first.
    void Stop();

    // The thread's body: the initial probe, then PresenceStep and the wait it asks for, until
    // Stop or until enumeration fails. Blocks.
    void PresenceThread();

    // One pass of the presence loop without the wait: a probe of CommandDevice's path while
    // connected; a scan that attaches the first matching vendor interface when not connected
    // or when the probe found the keyboard gone (removal and re-scan in the same pass). A scan
    // that attaches nothing tells why in link.LastScanFailure(). Returns the wait in ms before
    // the next pass, or nullopt when enumeration failed (the thread ends).
    std::optional<int> PresenceStep();

    // Reports a presence change to the rest of the program (attach reads, messages, tray
    // icon, first-time window opening). Only the presence thread calls it.
    void OnKeyboardPresence(bool connected);

    bool LastReportedPresence() const { return lastReported_.load(); }

    // On by default. Off (for a program that reads only what it needs), an attach opens the
    // interface and reports it without reading the factory key map or the status block.
    void SetAttachReads(bool on) { attachReads_.store(on); }

private:
    // Opens path as CommandDevice; true when it is the keyboard's vendor collection and the
    // device's own ids match those of the path. Leaves the device open only then; else
    // *failure says why.
    bool OpenCommandInterface(const std::string& path, OpenFailure* failure);
    bool InitialProbe();
    bool Wait(int ms) { return worker_.Wait(ms); } // false when Stop was asked

    DeviceLink& link_;
    PresenceState& state_;
    PresenceSink& sink_;
    std::atomic<bool> lastReported_ { false };
    std::atomic<bool> attachReads_ { true };
    bool firstScanDone_ = false;

    StoppableThread worker_;
};

} // namespace vexlo::device
