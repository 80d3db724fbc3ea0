// SPDX-License-Identifier: GPL-3.0-or-later

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/HidBackend.h"
#include "device/KeyEventListener.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceSink.h"
#include "device/TerminationSignals.h"
#include "lighting/UserColourFile.h"
#include "sdk/KeyboardController.h"
#include "sdk/SdkKeyboard.h"
#include "sdk/SdkProtocol.h"
#include "sdk/SdkServer.h"
#include "sdk/SdkSettings.h"
#include "sdk/StreamReport.h"
#include "settings/UserDataFolder.h"

namespace vexlo::cli {

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr int kMaxPort = 65535;

// The key colours the window last painted on the profile: the selected user mode of its
// colour file.
sdk::KeyColourPage PaintedColours(int profile)
{
    sdk::KeyColourPage page {};
    const lighting::UserColourFile file
        = lighting::UserColourFile::ForProfile(settings::UserDataFolder::Default(), profile);
    for (const lighting::UserColourFile::KeyColour& key : file.ReadMode(file.ReadModeIndex()).keys) {
        const std::size_t at = std::size_t(key.slot) * device::kKeyColourBytesPerKey;
        page[at] = lighting::RedOf(key.colour);
        page[at + 1] = lighting::GreenOf(key.colour);
        page[at + 2] = lighting::BlueOf(key.colour);
    }
    return page;
}

// The presence monitor's attach and removal change the controller list; the keyboard's own
// lighting and profile keys (told by the key-event listener) change its description.
class ServedPresence : public device::PresenceSink {
public:
    ServedPresence(device::DeviceLink& link, sdk::SdkKeyboard& keyboard, sdk::SdkServer& server)
        : link_(link)
        , keyboard_(keyboard)
        , server_(server)
    {
    }

    void ProfileSync() override
    {
        const device::HidAttributes ids = link_.CommandDevice().Attributes();
        const std::string path = link_.CommandDevice().Path();
        keyboard_.OnAttached(ids.VendorID, ids.ProductID, "HID: " + path.substr(0, path.find('#')));
        std::array<std::uint8_t, device::kStatusBlockSize> status {};
        if (device::CmdGetStatus(link_, status) == device::kCommandOk
            && status[device::kStatusActiveProfileOffset] < device::kProfileCount)
            keyboard_.SeedColours(PaintedColours(status[device::kStatusActiveProfileOffset]));
        server_.NotifyDeviceListChanged();
    }
    void KeyboardRemoved() override
    {
        keyboard_.OnRemoved();
        server_.NotifyDeviceListChanged();
    }
    void HideMain() override { }
    void ShowMain() override { }
    void StartTimer(int timer) override
    {
        if (timer == device::kTimerLightingChanged || timer == device::kTimerProfileChanged)
            server_.NotifyLightingChanged();
    }
    void SetTrayIcon(int) override { }
    void AskDefaultMatrix() override { }

private:
    device::DeviceLink& link_;
    sdk::SdkKeyboard& keyboard_;
    sdk::SdkServer& server_;
};

} // namespace

int RunServe(CliContext& cli, std::span<const std::string> args)
{
    static constexpr std::array<OptionSpec, 2> kSpecs { { { "--port" }, { "--listen" } } };
    std::string error;
    const std::optional<CommandArgs> parsed = ParseCommandArgs(args, kSpecs, &error);
    if (!parsed)
        return UsageError(cli, "serve", error);
    if (!parsed->positionals.empty())
        return UsageError(cli, "serve", "takes no arguments besides its options");
    int port = sdk::kDefaultPort;
    if (const auto text = parsed->Last("--port")) {
        const std::optional<int> value = ParseInt(*text, 0, kMaxPort);
        if (!value)
            return UsageError(cli, "serve", "--port takes a number 0..65535");
        port = *value;
    }
    const std::string address = parsed->Last("--listen").value_or(kLoopback);

    if (const int ready = cli.RequireLanguageFile(); ready != kExitDone)
        return ready;
    if (const int opened = cli.OpenLink(); opened != kExitDone)
        return opened;
    // SIGINT, SIGTERM and SIGHUP end the server's loop, which then writes what must be kept.
    const device::TerminationSignals signals;
    if (!signals.Valid())
        return cli.Fail(kExitNoKeyboard, "cannot wait for signals");

    const int frameRate = sdk::FrameRateSetting(cli.Store());
    device::DeviceLink& link = cli.Link();
    // The server's thread and the frame writer's both log.
    std::mutex logMutex;
    const auto log = [&cli, &logMutex](std::string_view line) {
        const std::lock_guard lock(logMutex);
        cli.Warn(line);
    };
    sdk::SdkKeyboard keyboard(link, sdk::BuildLedLayout(cli.Texts()), frameRate);
    keyboard.SetFailureLog(log);
    // Ended before the keyboard is let go: its worker may be reading the keyboard.
    auto served = std::make_unique<sdk::SdkServer>(keyboard, log);
    sdk::SdkServer& server = *served;
    if (!server.Listen(address, std::uint16_t(port), &error))
        return cli.Fail(kExitUsage, error);

    if (address != kLoopback)
        cli.Warn("listening on " + address
            + ": the protocol has no authentication; anyone who reaches this address can change the "
              "lighting");
    cli.Out() << "serving on " << address << " port " << server.Port() << ", key colours at most "
              << frameRate << " frames a second\n";
    cli.Out().flush();

    // Clients of protocol 1 and later are told when the keyboard is found, the first time too.
    ServedPresence presence(link, keyboard, server);
    device::PresenceMonitor monitor(link, cli.Presence(), presence);
    monitor.SetAttachReads(false);
    device::KeyEventListener listener(link, cli.Presence(), presence);
    const sdk::StreamReport report(keyboard, [&cli](std::string_view line) { cli.Warn(line); });
    std::atomic<bool> stopping { false };
    std::atomic<bool> scanEnded { false };
    std::thread presenceThread([&] {
        monitor.PresenceThread();
        if (!stopping.load()) {
            scanEnded.store(true);
            server.Stop();
        }
    });

    listener.Start();
    server.Run(signals.Fd());

    stopping.store(true);
    listener.Stop();
    monitor.Stop();
    presenceThread.join();
    served.reset();
    keyboard.Stop();
    link.CommandDevice().Close();
    // A failed request was told in a log line (or comes again with the next frame); the
    // server ran on past it.
    cli.ForgetFailures();
    if (scanEnded.load())
        return cli.Fail(kExitNoKeyboard, "the list of HID devices cannot be read");
    return kExitDone;
}

} // namespace vexlo::cli
