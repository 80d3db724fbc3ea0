// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/PresenceMonitor.h"

#include "device/CommandInterfaceCheck.h"
#include "device/CommandSet.h"
#include "device/KeyboardModels.h"

#include <array>

namespace vexlo::device {

PresenceMonitor::PresenceMonitor(DeviceLink& link, PresenceState& state, PresenceSink& sink)
    : link_(link)
    , state_(state)
    , sink_(sink)
{
}

PresenceMonitor::~PresenceMonitor()
{
    Stop();
}

void PresenceMonitor::Start()
{
    stopWake_.Reset();
    worker_.Start(kThreadName, [this] { PresenceThread(); });
}

void PresenceMonitor::Stop()
{
    worker_.RequestStop();
    stopWake_.Signal();
    worker_.Join();
}

bool PresenceMonitor::OpenCommandInterface(const std::string& path, OpenFailure* failure, std::string* found)
{
    CHidDevice& device = link_.CommandDevice();
    if (!device.Open(path, true, true, true, false)) {
        *failure = device.LastOpenFailure();
        return false;
    }
    const HidCollection collection = device.Collection();
    const bool vendor = IsVendorUsagePage(collection.usagePage);
    // A vendor collection of another shape (report id, report length) is never written to:
    // what the keyboard would make of our reports cannot be known.
    const bool matches = IsKeyboardCollection(device, path, kCommandUsagePage, kCommandUsage)
        && IsExpectedCommandCollection(collection);
    if (!matches) {
        *failure = OpenFailure::NotSupported;
        if (vendor)
            *found = DescribeCollection(collection) + ": " + CommandCollectionMismatch(collection);
        device.Close();
    }
    return matches;
}

namespace {

// How much a reason for not attaching says: no access outweighs an unusable collection,
// which outweighs finding nothing.
int Weight(OpenFailure reason)
{
    switch (reason) {
    case OpenFailure::NoAccess:
        return 3;
    case OpenFailure::NotSupported:
        return 2;
    case OpenFailure::Failed:
        return 1;
    default:
        return 0;
    }
}

} // namespace

bool PresenceMonitor::InitialProbe()
{
    CHidDevice& device = link_.CommandDevice();
    if (!device.Enumerate())
        return false;
    OpenFailure failure = OpenFailure::None;
    std::string unexpected;
    while (const std::optional<std::string> path = device.NextPath()) {
        if (!IsSupportedKeyboardPath(*path) || !OpenCommandInterface(*path, &failure, &unexpected))
            continue;
        // One status read tells a keyboard that the program is there; its answer is not used.
        link_.SetKeyboardConnected(true);
        std::array<uint8_t, kStatusBlockSize> status {};
        CmdGetStatus(link_, status);
        device.Close();
        break;
    }
    device.FreePaths();
    link_.SetKeyboardConnected(false);
    return true;
}

std::optional<int> PresenceMonitor::Step(bool commandDeviceGone)
{
    CHidDevice& device = link_.CommandDevice();
    if (link_.KeyboardConnected()) {
        // A probe that opens nothing: the path still leads to a device node.
        std::unique_ptr<HidConnection> probe
            = commandDeviceGone ? nullptr : link_.Backend().Open(device.Path(), false, false);
        if (probe) {
            probe->Close();
            return kPresentProbeMs;
        }
        link_.SetKeyboardConnected(false);
        OnKeyboardPresence(false);
        // The scan follows at once: a keyboard plugged back (or another one) is found in
        // this same pass.
    }
    if (!device.Enumerate())
        return std::nullopt;
    bool found = false;
    ScanFailure failure { OpenFailure::Absent, {}, {} };
    std::string offered; // the collections of the keyboards' interfaces, for a keyboard without ours
    for (const HidInterfaceInfo& info : device.EnumeratedInterfaces())
        if (IsSupportedKeyboard(info.vendorId, info.productId))
            offered += (offered.empty() ? "" : ", ") + DescribeUsage(info.usagePage, info.usage);
    while (const std::optional<std::string> path = device.NextPath()) {
        if (!IsSupportedKeyboardPath(*path))
            continue;
        OpenFailure why = OpenFailure::None;
        std::string unexpected;
        if (!OpenCommandInterface(*path, &why, &unexpected)) {
            // An unexpected vendor collection outweighs the keyboard's other interfaces.
            if (Weight(why) > Weight(failure.reason)
                || (why == OpenFailure::NotSupported && !unexpected.empty() && failure.found.empty()
                    && failure.reason == OpenFailure::NotSupported))
                failure = { why, *path, unexpected };
            continue;
        }
        const HidAttributes attributes = device.Attributes();
        link_.SetLastScanFailure({});
        link_.SetKeyboardConnected(true);
        link_.SetKeyboardModel(attributes.VendorID, attributes.ProductID);
        OnKeyboardPresence(true);
        found = true;
        break;
    }
    if (found) {
        reportedFailure_.reset();
    } else {
        if (failure.reason == OpenFailure::NotSupported && failure.found.empty() && !offered.empty())
            failure.found = "no vendor collection, only " + offered;
        link_.SetLastScanFailure(failure);
        if (reportedFailure_ != failure) {
            reportedFailure_ = failure;
            sink_.KeyboardNotFound(failure.reason, failure.path);
        }
    }
    if (!firstScanDone_ && !found) {
        // A start by the user opens the window also without a keyboard: it tells what to do.
        if (!state_.AutoShowDone())
            sink_.ShowMain();
        state_.SetAutoShowDone(true);
    }
    firstScanDone_ = true;
    device.FreePaths();
    return link_.KeyboardConnected() ? kPresentProbeMs : kAbsentScanMs;
}

PresenceMonitor::Wake PresenceMonitor::WaitForChange(int timedMs)
{
    DeviceWait waited = DeviceWait::Unsupported;
    if (link_.KeyboardConnected()) {
        waited = link_.CommandDevice().WaitForRemoval(stopWake_.Fd(), -1);
    } else if (arrivals_) {
        const OpenFailure refused = link_.LastScanFailure().reason;
        const bool retry = refused == OpenFailure::NoAccess || refused == OpenFailure::Failed;
        waited = arrivals_->Wait(stopWake_.Fd(), retry ? kRefusedRetryMs : -1);
        if (waited == DeviceWait::Unsupported)
            arrivals_.reset(); // the watch ended: scan on the timer from now on
    }
    switch (waited) {
    case DeviceWait::Event:
        return link_.KeyboardConnected() ? Wake::Removed : Wake::Pass;
    case DeviceWait::Stopped:
        return Wake::Stop;
    case DeviceWait::TimedOut:
        return Wake::Pass;
    case DeviceWait::Unsupported:
        break;
    }
    return Wait(timedMs) ? Wake::Pass : Wake::Stop;
}

void PresenceMonitor::PresenceThread()
{
    // Made before the first scan, so that nothing arriving after that scan goes unseen.
    arrivals_ = link_.Backend().WatchArrivals();
    if (state_.AutoShowDone() && !Wait(kStartDelayMs))
        return;
    if (!InitialProbe())
        return;
    bool removed = false;
    for (;;) {
        if (worker_.Stopping())
            return;
        // A watch that ended with its folder is made again once the folder is back; before
        // the scan, as at start.
        if (!arrivals_)
            arrivals_ = link_.Backend().WatchArrivals();
        const std::optional<int> wait = Step(removed);
        if (!wait)
            return;
        const Wake wake = WaitForChange(*wait);
        if (wake == Wake::Stop)
            return;
        removed = wake == Wake::Removed;
    }
}

void PresenceMonitor::OnKeyboardPresence(bool connected)
{
    if (connected == lastReported_.load())
        return;
    if (!connected) {
        link_.SetActiveProfileCache(-1);
        sink_.KeyboardRemoved();
        sink_.HideMain();
        state_.SetRememberedTrayIcon(kTrayIconDisconnected);
        sink_.SetTrayIcon(kTrayIconDisconnected);
    } else {
        if (attachReads_.load()) {
            std::array<uint8_t, kKeymapBufferSize> keymap {};
            if (CmdReadDefaultKeymap(link_, keymap) == kCommandOk)
                link_.SetDefaultKeymap(keymap);
            else
                sink_.AskDefaultMatrix(); // the previous factory key map stays
            std::array<uint8_t, kStatusBlockSize> status {};
            if (CmdGetStatus(link_, status) == kCommandOk)
                link_.SetMacroCapacity(
                    static_cast<uint32_t>(status[kStatusMacroCapacityOffset]) * kMacroCapacityUnit);
        }
        sink_.ProfileSync();
        state_.SetRememberedTrayIcon(kTrayIconConnected);
        sink_.SetTrayIcon(kTrayIconConnected);
    }
    lastReported_.store(connected);
    if (!state_.AutoShowDone()) {
        if (connected)
            sink_.ShowMain();
        state_.SetAutoShowDone(true);
    }
}

} // namespace vexlo::device
