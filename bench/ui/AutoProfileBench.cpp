// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic profile switching, end to end: a virtual X11 desktop (Xvfb with openbox) whose
// focus alternates between two windows of different classes, the program's X11 focus
// source and debounced controller, and the session switching a simulated keyboard served
// as a hidraw tree. Figures:
//  - FocusChurn: the program's CPU share while the focus changes 10 times a second for 30 s
//    (faster than the quiet time, so at most one switch is written), and the writes made;
//  - FocusToSwitch: the delay from the activation request to the keyboard's answer to the
//    profile write of SetCurrentProfile, quiet time included, over 20 switches (mean, worst).
// Without Xvfb and openbox the focus changes are handed to the controller directly.
#include "device/Commands.h"
#include "device/DeviceLink.h"
#include "device/KeyboardIds.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceSink.h"
#include "device/PresenceState.h"
#include "device/hidraw/HidrawBackend.h"
#include "session/ConfigSession.h"
#include "settings/AppPaths.h"
#include "settings/SettingsStore.h"
#include "settings/Texts.h"
#include "settings/UserDataFolder.h"
#include "support/QuietSession.h"
#include "support/ServedTree.h"
#include "support/X11Desktop.h"
#include "ui/autoprofile/AutoProfileController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace vexlo;

namespace {

constexpr int kChurnSeconds = 30;
constexpr int kChurnIntervalMs = 100;
constexpr int kSwitches = 20;

// Notes each profile write the keyboard answered (the end of SetCurrentProfile).
struct SwitchWatch {
    QElapsedTimer clock;
    int switches = 0;
    qint64 atMs = -1;
};

double ProcessCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The program's side: a session over a served simulated keyboard with two rules, followed
// by a controller; the focus changes come from the X11 desktop when there is one.
struct Rig {
    Rig()
        : tree(1, device::kModel5004.vendorId, device::kModel5004.productId)
        , backend(device::hidraw::MakeHidrawBackend(tree.root))
        , link(*backend)
        , monitor(link, presence, sink)
        , texts(tree.root)
        , store(std::filesystem::path(tree.root) / "registry.ini", "Vexlo")
    {
        presence.SetAutoShowDone(true);
        monitor.PresenceStep();
        store.WriteProfileString(session::kAutoProfileSection, "Enabled", "1");
        store.WriteProfileString(session::kAutoProfileSection, "RuleCount", "2");
        store.WriteProfileString(session::kAutoProfileSection, "Rule01", "class 2 on first");
        store.WriteProfileString(session::kAutoProfileSection, "Rule02", "class 3 on second");
        const std::filesystem::path root(tree.root);
        session = std::make_unique<session::ConfigSession>(session::SessionEnvironment { link, prompts, texts,
            store, settings::UserDataFolder::At(root / "data"), settings::AppPaths::ForProgramFolder(root) });
        session->OnProfileSync();
        link.SetExchangeObserver([this](
                                     std::span<const uint8_t> request, std::span<const uint8_t>, int result) {
            if (request[device::kCommandOffset] == device::CMD_SET_STATUS && result == device::kCommandOk) {
                ++watch.switches;
                watch.atMs = watch.clock.elapsed();
            }
        });
        controller.SetSession(session.get());
        if (desktop.Ready()) {
            windows[0] = desktop.MakeWindow("first");
            windows[1] = desktop.MakeWindow("second");
            QTest::qWait(500); // both managed before the program follows the focus
            controller.StartFocusSource(desktop.Display());
        }
    }
    ~Rig() { link.SetExchangeObserver(nullptr); }

    // Focus window n (0, 1), as a user's click or alt-tab would.
    void Focus(int n)
    {
        if (desktop.Ready()) {
            desktop.Activate(windows[n]);
            return;
        }
        session::FocusedWindow w;
        w.appId = n == 0 ? "first" : "second";
        controller.OnFocus(w);
    }

    bench::ServedTree tree;
    std::unique_ptr<device::HidBackend> backend;
    device::DeviceLink link;
    device::PresenceState presence;
    bench::NullPresenceSink sink;
    device::PresenceMonitor monitor;
    bench::SilentPrompts prompts;
    settings::Texts texts;
    settings::FrameworkStore store;
    std::unique_ptr<session::ConfigSession> session;
    SwitchWatch watch;
    ui::AutoProfileController controller;
    ui::X11Desktop desktop;
    uint32_t windows[2] {};
};

QApplication& App()
{
    static int argc = 1;
    static char name[] = "autoprofile_bench";
    static char* argv[] = { name, nullptr };
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

void BM_FocusChurn(benchmark::State& state)
{
    App();
    Rig rig;
    if (!rig.link.KeyboardConnected()) {
        state.SkipWithError("the simulated keyboard was not found");
        return;
    }
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = ProcessCpuSeconds();
        for (int i = 0; i < kChurnSeconds * 1000 / kChurnIntervalMs; ++i) {
            rig.Focus(i % 2);
            QTest::qWait(kChurnIntervalMs);
        }
        QTest::qWait(3 * ui::AutoProfileController::kDebounceMs);
        cpu = ProcessCpuSeconds() - cpuStart;
        wall = double(clock.elapsed()) / 1000.0;
    }
    state.counters["x11"] = rig.desktop.Ready() ? 1 : 0;
    state.counters["cpu_pct"] = cpu / wall * 100.0;
    state.counters["switches_written"] = rig.watch.switches;
}
BENCHMARK(BM_FocusChurn)->Iterations(1)->Unit(benchmark::kSecond);

void BM_FocusToSwitch(benchmark::State& state)
{
    App();
    Rig rig;
    if (!rig.link.KeyboardConnected()) {
        state.SkipWithError("the simulated keyboard was not found");
        return;
    }
    std::vector<double> delays;
    for (auto _ : state) {
        for (int i = 0; i < kSwitches; ++i) {
            const int before = rig.watch.switches;
            rig.watch.clock.start();
            rig.Focus(i % 2);
            if (!QTest::qWaitFor([&] { return rig.watch.switches > before; }, 5000)) {
                state.SkipWithError("a focus change was not followed by a switch");
                return;
            }
            delays.push_back(double(rig.watch.atMs));
        }
    }
    double sum = 0;
    for (double d : delays)
        sum += d;
    state.counters["x11"] = rig.desktop.Ready() ? 1 : 0;
    state.counters["delay_ms_mean"] = sum / double(delays.size());
    state.counters["delay_ms_max"] = *std::max_element(delays.begin(), delays.end());
}
BENCHMARK(BM_FocusToSwitch)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
