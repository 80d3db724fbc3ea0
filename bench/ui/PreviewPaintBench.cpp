// SPDX-License-Identifier: GPL-3.0-or-later
// CPU cost of the lighting preview in the real main window, offscreen: one frame is one step
// of timer 1052 and the painting it causes. Run once per lighting mode the simulated keyboard
// offers; prints CPU microseconds per frame (the whole process) and the share of one core at
// the preview's 20 frames a second.
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "session/ConfigSession.h"
#include "settings/AppPaths.h"
#include "settings/SettingsStore.h"
#include "settings/Texts.h"
#include "settings/UserDataFolder.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"
#include "ui/common/WindowMessages.h"
#include "ui/common/WindowPrompts.h"
#include "ui/mainwindow/CVexloDlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <ctime>
#include <memory>
#include <set>

using namespace vexlo;

namespace {

constexpr double kFramesPerSecond = 20.0;

double ProcessCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_ui";
    static char* argv[] = { name, nullptr };
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Paint as soon as asked instead of 5 ms later, so each frame paints within its step.
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The shown main window bound to a session over an attached simulated keyboard, lighting
// panel on.
struct ShownWindow {
    ShownWindow()
        : keyboard(sim::SimKeyboard::Create())
        , backend(keyboard)
        , link(backend)
    {
        App();
        const QString program = VEXLO_PROGRAM_DIR;
        const std::filesystem::path root = folder.path().toStdString();
        texts = std::make_unique<settings::Texts>(program.toStdString());
        store = std::make_unique<settings::FrameworkStore>(root / "registry.ini", "vexlo");
        ui::MainWindowEnv env;
        env.programFolder = program;
        env.mainSkinFile = program + "/Skins/Main.ini";
        env.skinFolder = program + "/Skins";
        env.helpFolder = program + "/Help";
        env.texts = texts.get();
        env.store = store.get();
        env.languageIndex = [] { return 0; };
        window = std::make_unique<ui::CVexloDlg>(std::move(env));
        window->OnInitDialog();
        QCoreApplication::processEvents(); // WM_INIT_DONE: the window hides itself
        session = std::make_unique<session::ConfigSession>(session::SessionEnvironment { link,
            window->Prompts(), *texts, *store, settings::UserDataFolder::At(root / "data"),
            settings::AppPaths::ForProgramFolder(program.toStdString()) });
        window->AttachSession(session.get(), &link);
        link.CommandDevice().Open(sim::SimHidBackend::CommandPath(0, *keyboard), true, true);
        link.SetKeyboardConnected(true);
        link.SetKeyboardModel(keyboard->VendorId(), keyboard->ProductId());
        std::array<uint8_t, device::kKeymapBufferSize> keymap {};
        device::CmdReadDefaultKeymap(link, keymap);
        link.SetDefaultKeymap(keymap);
        window->SendMessage(ui::WM_PROFILE_SYNC, ui::kTagProf);
        window->show();
        if (!session->Lighting().PanelOn())
            session->OnLightingPanelSwitch();
        QCoreApplication::processEvents();
    }
    ~ShownWindow()
    {
        window->AttachSession(nullptr, nullptr);
        session.reset();
        window.reset();
    }

    QTemporaryDir folder;
    std::shared_ptr<sim::SimKeyboard> keyboard;
    sim::SimHidBackend backend;
    device::DeviceLink link;
    std::unique_ptr<settings::Texts> texts;
    std::unique_ptr<settings::FrameworkStore> store;
    std::unique_ptr<ui::CVexloDlg> window;
    std::unique_ptr<session::ConfigSession> session;
};

ShownWindow& Window()
{
    static ShownWindow* shown = new ShownWindow;
    return *shown;
}

void BM_PreviewFrame(benchmark::State& state)
{
    ShownWindow& w = Window();
    const int position = static_cast<int>(state.range(0));
    const int code = w.session->Lighting().ModeTable().CodeAt(position);
    if (code == 0 || !w.session->Lighting().PanelOn()) {
        state.SkipWithError("no such mode, or the lighting panel is off");
        return;
    }
    w.session->Lighting().OnModeSelected(position);
    // The timer is driven by hand: one step and its painting per iteration.
    w.window->previewTimer().stop();
    const auto frame = [&w] {
        w.window->OnPreviewTimer();
        QCoreApplication::processEvents(); // the update request
        QCoreApplication::processEvents(); // its painting
    };
    for (int i = 0; i < 10; ++i)
        frame();
    // VEXLO_GRAB_DIR: keep what the screen shows now, to compare looks between builds.
    // Only the first run of a mode, ten steps after start, is the same from build to build.
    static std::set<int> grabbed;
    const QString grabs = qEnvironmentVariable("VEXLO_GRAB_DIR");
    if (!grabs.isEmpty() && grabbed.insert(code).second)
        w.window->screen()->grabWindow(w.window->winId()).save(grabs + QString("/mode-%1.png").arg(code));
    const double start = ProcessCpuSeconds();
    for (auto _ : state)
        frame();
    const double perFrame = (ProcessCpuSeconds() - start) / static_cast<double>(state.iterations());
    state.SetLabel("mode " + std::to_string(code));
    state.counters["cpu_us_per_frame"] = perFrame * 1e6;
    state.counters["core_pct_at_20fps"] = perFrame * kFramesPerSecond * 100.0;
}
BENCHMARK(BM_PreviewFrame)->DenseRange(0, 19)->Unit(benchmark::kMicrosecond);

} // namespace
