#include "device/PresenceMonitor.h"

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
    worker_.Start([this] { PresenceThread(); });
}

void PresenceMonitor::Stop()
{
    worker_.RequestStop();
    worker_.Join();
}

bool PresenceMonitor::OpenCommandInterface(const std::string& path)
{
    CHidDevice& device = link_.CommandDevice();
    if (!device.Open(path, true, true, true, false))
        return false;
    const bool matches = IsKeyboardCollection(device, path, kCommandUsagePage, kCommandUsage);
    if (!matches)
        device.Close();
    return matches;
}

bool PresenceMonitor::InitialProbe()
{
    CHidDevice& device = link_.CommandDevice();
    if (!device.Enumerate())
        return false;
    while (const std::optional<std::string> path = device.NextPath()) {
        if (!IsSupportedKeyboardPath(*path) || !OpenCommandInterface(*path))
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

std::optional<int> PresenceMonitor::PresenceStep()
{
    CHidDevice& device = link_.CommandDevice();
    if (link_.KeyboardConnected()) {
        // A probe that opens nothing: the path still leads to a device node.
        std::unique_ptr<HidConnection> probe = link_.Backend().Open(device.Path(), false, false);
        if (!probe) {
            link_.SetKeyboardConnected(false);
            OnKeyboardPresence(false);
        } else {
            probe->Close();
        }
    } else {
        if (!device.Enumerate())
            return std::nullopt;
        bool found = false;
        while (const std::optional<std::string> path = device.NextPath()) {
            if (!IsSupportedKeyboardPath(*path) || !OpenCommandInterface(*path))
                continue;
            const HidAttributes attributes = device.Attributes();
            link_.SetKeyboardConnected(true);
            link_.SetKeyboardModel(attributes.VendorID, attributes.ProductID);
            OnKeyboardPresence(true);
            found = true;
            break;
        }
        if (!firstScanDone_ && !found)
            state_.SetAutoShowDone(true);
        firstScanDone_ = true;
        device.FreePaths();
    }
    return link_.KeyboardConnected() ? kPresentProbeMs : kAbsentScanMs;
}

void PresenceMonitor::PresenceThread()
{
    if (state_.AutoShowDone() && !Wait(kStartDelayMs))
        return;
    if (!InitialProbe())
        return;
    for (;;) {
        if (worker_.Stopping())
            return;
        const std::optional<int> wait = PresenceStep();
        if (!wait || !Wait(*wait))
            return;
    }
}

void PresenceMonitor::OnKeyboardPresence(bool connected)
{
    if (connected == lastReported_)
        return;
    if (!connected) {
        link_.SetActiveProfileCache(-1);
        sink_.KeyboardRemoved();
        sink_.HideMain();
        state_.SetRememberedTrayIcon(kTrayIconDisconnected);
        sink_.SetTrayIcon(kTrayIconDisconnected);
    } else {
        std::array<uint8_t, kKeymapBufferSize> keymap {};
        if (CmdReadDefaultKeymap(link_, keymap) == kCommandOk)
            link_.SetDefaultKeymap(keymap);
        else
            sink_.AskDefaultMatrix(); // the previous factory key map stays
        std::array<uint8_t, kStatusBlockSize> status {};
        if (CmdGetStatus(link_, status) == kCommandOk)
            link_.SetMacroCapacity(
                static_cast<uint32_t>(status[kStatusMacroCapacityOffset]) * kMacroCapacityUnit);
        sink_.ProfileSync();
        state_.SetRememberedTrayIcon(kTrayIconConnected);
        sink_.SetTrayIcon(kTrayIconConnected);
    }
    lastReported_ = connected;
    if (!state_.AutoShowDone()) {
        if (connected)
            sink_.ShowMain();
        state_.SetAutoShowDone(true);
    }
}

} // namespace vexlo::device
