// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/EventWatch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ostream>
#include <thread>
#include <vector>

#include "cli/CliContext.h"
#include "cli/Json.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/HidBackend.h"
#include "device/KeyEventListener.h"
#include "device/PresenceMonitor.h"
#include "device/TerminationSignals.h"

namespace vexlo::cli {

namespace {

// A fact the status read gave, or null when it could not.
template <typename T> JsonValue Known(const std::optional<T>& fact)
{
    return fact ? JsonValue(*fact) : JsonValue(nullptr);
}

} // namespace

// The presence monitor's reports: attach (with the ids of the interface it opened) and
// removal. The window's other duties have no place in a stream of lines.
class EventWatch::PresenceReports : public device::PresenceSink {
public:
    PresenceReports(EventWatch& watch, device::DeviceLink& link)
        : watch_(watch)
        , link_(link)
    {
    }

    void ProfileSync() override
    {
        const device::HidAttributes ids = link_.CommandDevice().Attributes();
        watch_.Push({ Kind::Attached, ids.VendorID, ids.ProductID });
    }
    void KeyboardRemoved() override { watch_.Push({ Kind::Removed }); }
    void HideMain() override { }
    void ShowMain() override { }
    void StartTimer(int) override { }
    void SetTrayIcon(int) override { }
    void AskDefaultMatrix() override { }

private:
    EventWatch& watch_;
    device::DeviceLink& link_;
};

// The key-event listener's reports: the keyboard's profile and lighting keys and its two
// tray-icon events.
class EventWatch::KeyReports : public device::PresenceSink {
public:
    explicit KeyReports(EventWatch& watch)
        : watch_(watch)
    {
    }

    void StartTimer(int timerId) override
    {
        watch_.Push(
            { timerId == device::kTimerProfileChanged ? Kind::ProfileChanged : Kind::LightingChanged });
    }
    void SetTrayIcon(int icon) override
    {
        watch_.Push({ icon == device::kTrayIconAlt ? Kind::TrayAlternative : Kind::TrayRestored });
    }
    void ProfileSync() override { }
    void KeyboardRemoved() override { }
    void HideMain() override { }
    void ShowMain() override { }
    void AskDefaultMatrix() override { }

private:
    EventWatch& watch_;
};

EventWatch::EventWatch(CliContext& cli)
    : cli_(cli)
    , wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

EventWatch::~EventWatch()
{
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void EventWatch::Push(const Event& event)
{
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

bool EventWatch::ReadStatus(StatusFacts& facts)
{
    std::array<std::uint8_t, device::kStatusBlockSize> status {};
    if (device::CmdGetStatus(cli_.Link(), status) != device::kCommandOk) {
        // A keyboard pulled out while it answers is no reason to stop watching.
        cli_.ForgetFailures();
        return false;
    }
    facts.firmware
        = HexWord(status[device::kStatusFirmwareOffset] | status[device::kStatusFirmwareOffset + 1] << 8);
    const int profile = status[device::kStatusActiveProfileOffset];
    if (profile < device::kProfileCount)
        facts.profile = profile + 1;
    return true;
}

void EventWatch::Report(const Event& event)
{
    JsonValue json;
    std::string line;
    switch (event.kind) {
    case Kind::Attached: {
        StatusFacts facts;
        ReadStatus(facts);
        json = { { "event", "attached" }, { "vendorId", HexWord(event.vendorId) },
            { "productId", HexWord(event.productId) }, { "firmwareVersion", Known(facts.firmware) },
            { "activeProfile", Known(facts.profile) } };
        line = "attached " + HexWord(event.vendorId) + ":" + HexWord(event.productId) + " firmware "
            + facts.firmware.value_or("unknown") + " profile "
            + (facts.profile ? std::to_string(*facts.profile) : "unknown");
        break;
    }
    case Kind::Removed:
        json = { { "event", "removed" } };
        line = "removed";
        break;
    case Kind::ProfileChanged: {
        StatusFacts facts;
        ReadStatus(facts);
        json = { { "event", "profile" }, { "activeProfile", Known(facts.profile) } };
        line = "profile " + (facts.profile ? std::to_string(*facts.profile) : "unknown");
        break;
    }
    case Kind::LightingChanged:
        json = { { "event", "lighting" } };
        line = "lighting";
        break;
    case Kind::TrayAlternative:
    case Kind::TrayRestored: {
        const char* icon = event.kind == Kind::TrayAlternative ? "alternative" : "restore";
        json = { { "event", "tray-icon" }, { "icon", icon } };
        line = std::string("tray-icon ") + icon;
        break;
    }
    case Kind::ScanEnded:
        return;
    }
    if (cli_.Json())
        cli_.PrintJson(json);
    else
        cli_.Out() << line << '\n';
    cli_.Out().flush();
}

int EventWatch::Run()
{
    if (const int opened = cli_.OpenLink(); opened != kExitDone)
        return opened;
    std::vector<device::HidInterfaceInfo> interfaces;
    if (wakeFd_ < 0 || !cli_.Backend().Enumerate(interfaces))
        return cli_.Fail(kExitNoKeyboard, "the list of HID devices cannot be read");

    // SIGTERM, SIGINT and SIGHUP end the watch through the loop below.
    device::TerminationSignals signals;
    if (!signals.Valid())
        return cli_.Fail(kExitNoKeyboard, "cannot wait for signals");

    device::DeviceLink& link = cli_.Link();
    PresenceReports presenceReports(*this, link);
    KeyReports keyReports(*this);
    device::PresenceMonitor monitor(link, cli_.Presence(), presenceReports);
    monitor.SetAttachReads(false);
    device::KeyEventListener listener(link, cli_.Presence(), keyReports);
    // The presence loop on a thread of this command's own, so that its end (the device
    // list can no longer be read) is seen here.
    std::thread presence([this, &monitor] {
        monitor.PresenceThread();
        Push({ Kind::ScanEnded });
    });
    listener.Start();

    int code = kExitDone;
    bool running = true;
    while (running) {
        std::array<pollfd, 2> fds { { { signals.Fd(), POLLIN, 0 }, { wakeFd_, POLLIN, 0 } } };
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN)
            break;
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
        for (;;) {
            Event event { Kind::ScanEnded };
            {
                std::lock_guard lock(mutex_);
                if (events_.empty())
                    break;
                event = events_.front();
                events_.pop_front();
            }
            if (event.kind == Kind::ScanEnded) {
                code = cli_.Fail(kExitNoKeyboard, "the list of HID devices cannot be read");
                running = false;
                break;
            }
            Report(event);
        }
    }
    listener.Stop();
    monitor.Stop();
    presence.join();
    link.CommandDevice().Close();
    return code;
}

} // namespace vexlo::cli
