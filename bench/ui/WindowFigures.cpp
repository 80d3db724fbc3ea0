// SPDX-License-Identifier: GPL-3.0-or-later
// What the shown program costs under X (run it on Xvfb): `vexlo --simulate` is started in a
// fresh home with the lighting panel on in the wave mode, `runs` times; each run gives the
// time from exec to the first window mapped on the display, the resident memory 2 s later, and
// the CPU share of the shown preview over `seconds` (the process's own CPU time, /proc).
// Then, `runs` times, a fresh process of this program runs the same application object,
// waits for its window and opens every dialog once (profile manager, key editor for a key and
// for the macros, About box, automatic switching rules), telling the resident memory before
// and after. Prints each run, then the median, min and max of each figure.
//   usage: ui_window [runs] [seconds] [path of vexlo] [path of vexloctl]   (needs DISPLAY)
#include "keys/KeyTables.h"
#include "support/ProcStat.h"
#include "ui/app/CVexloApp.h"
#include "ui/app/HelpPage.h"
#include "ui/autoprofile/AutoProfileDialog.h"
#include "ui/autoprofile/AutoProfileView.h"
#include "ui/common/WindowMessages.h"
#include "ui/keyeditor/Vexlo_DlgComposite.h"
#include "ui/mainwindow/CVexloDlg.h"
#include "ui/mainwindow/MainControls.h"
#include "ui/mainwindow/ProfileManagerView.h"
#include "ui/profiles/CVexlo_DlgProfile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vexlo;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDefaultRuns = 5;
constexpr int kDefaultSeconds = 20;
constexpr int kSettleMs = 2000; // after the window shows: the attach reads and deferred work end
constexpr int kMapLimitMs = 20000;
constexpr const char* kWaveMode = "1";
constexpr const char* kDialogsSwitch = "--dialogs";

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A fresh home for one run: the lighting panel on, the simulated keyboard in the wave mode.
std::string MakeHome(const std::string& vexloctl)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vexlo-window-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    const std::string data = pattern + "/data/Taviro";
    std::filesystem::create_directories(data);
    std::filesystem::create_directories(pattern + "/config");
    std::filesystem::create_directories(pattern + "/runtime");
    std::filesystem::permissions(pattern + "/runtime", std::filesystem::perms::owner_all);
    std::ofstream(data + "/wskb.ini") << "[KEYCOLOR]\nDengCheck=1\n";
    const std::string seed = "'" + vexloctl + "' --simulate='" + data
        + "/simulated-keyboard.mem' lighting --mode " + kWaveMode + " >/dev/null";
    if (std::system(seed.c_str()) != 0)
        std::fprintf(stderr, "could not set the simulated keyboard's mode: %s\n", seed.c_str());
    return pattern;
}

void UseHome(const std::string& home)
{
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
}

// Waits for the first window mapped on the display (not a pop-up) and returns when.
std::optional<Clock::time_point> WaitForMap(xcb_connection_t* x, int limitMs)
{
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(limitMs);
    pollfd fd { xcb_get_file_descriptor(x), POLLIN, 0 };
    while (Clock::now() < end) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const bool mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY
                && !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
            std::free(event);
            if (mapped)
                return Clock::now();
        }
        ::poll(&fd, 1, 5);
    }
    return std::nullopt;
}

struct Run {
    double startMs = -1;
    double rssMb = 0;
    double cpuPercent = 0;
};

Run MeasureProgram(const std::string& program, const std::string& vexloctl, int seconds)
{
    Run run;
    const std::string home = MakeHome(vexloctl);
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display (set DISPLAY)\n");
        std::exit(1);
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        UseHome(home);
        ::execl(program.c_str(), program.c_str(), "--simulate", static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    if (const auto mapped = WaitForMap(x, kMapLimitMs)) {
        run.startMs = Ms(*mapped - start);
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
        run.rssMb = bench::ResidentMb(pid);
        const double cpu0 = bench::CpuSeconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        run.cpuPercent = (bench::CpuSeconds(pid) - cpu0) / seconds * 100.0;
    }
    xcb_disconnect(x);
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return run;
}

// In this process: the program's application object; prints "rss <after start> <after dialogs>".
int OpenEveryDialog()
{
    int argc = 1;
    char name[] = "vexlo";
    char* argv[] = { name, nullptr };
    QApplication app(argc, argv);
    app.setStyleSheet(ui::ProgramStyleSheet());
    ui::CVexloApp::Options options;
    options.arguments = QStringList { "--simulate" };
    options.executable = QString::fromUtf8(std::getenv("VEXLO_BENCH_PROGRAM"));
    ui::CVexloApp program(std::move(options));
    QTimer::singleShot(0, &app, [&app] {
        ui::CVexloDlg* window = nullptr;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < kMapLimitMs && !(window && window->isVisible())) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<ui::CVexloDlg*>(w))
                    window = main;
            QTest::qWait(20);
        }
        if (!window) {
            app.exit(1);
            return;
        }
        QTest::qWait(kSettleMs);
        const double started = bench::ResidentMb(::getpid());
        window->OnCommand(ui::IDC_PROFILES);
        QTest::qWait(300);
        window->profileManager().Dialog().CloseIfOpen();
        window->OnCommand(keys::MacroKeyList.front());
        QTest::qWait(300);
        window->keyEditor()->CloseIfOpen();
        window->OnCommand(ui::IDC_MACRO);
        QTest::qWait(300);
        window->keyEditor()->CloseIfOpen();
        window->OnCommand(ui::ID_TRAY_ABOUT);
        QTest::qWait(300);
        if (window->aboutBox())
            window->aboutBox()->CloseIfOpen();
        window->autoProfile().OpenRules();
        QTest::qWait(300);
        if (window->autoProfile().Dialog())
            window->autoProfile().Dialog()->close();
        QTest::qWait(300);
        std::printf("rss %.1f %.1f\n", started, bench::ResidentMb(::getpid()));
        std::fflush(stdout);
        app.exit(0);
    });
    return program.Run(app);
}

struct DialogRun {
    double startedMb = 0;
    double afterMb = 0;
};

DialogRun MeasureDialogs(const std::string& self, const std::string& program, const std::string& vexloctl)
{
    DialogRun run;
    const std::string home = MakeHome(vexloctl);
    int out[2];
    if (::pipe(out) != 0)
        return run;
    const pid_t pid = ::fork();
    if (pid == 0) {
        UseHome(home);
        ::setenv("VEXLO_BENCH_PROGRAM", program.c_str(), 1);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::execl(self.c_str(), self.c_str(), kDialogsSwitch, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(out[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    ::close(out[0]);
    ::waitpid(pid, nullptr, 0);
    const std::size_t at = text.find("rss ");
    if (at != std::string::npos)
        std::sscanf(text.c_str() + at, "rss %lf %lf", &run.startedMb, &run.afterMb);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return run;
}

void Summarise(const char* what, std::vector<double> values, const char* unit)
{
    std::sort(values.begin(), values.end());
    if (values.empty()) {
        std::printf("  %-40s no samples\n", what);
        return;
    }
    std::printf("  %-40s median %.2f %s (min %.2f, max %.2f)\n", what, values[values.size() / 2], unit,
        values.front(), values.back());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == kDialogsSwitch)
        return OpenEveryDialog();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultSeconds;
    const std::string program = argc > 3 ? argv[3] : VEXLO_PROGRAM;
    const std::string vexloctl = argc > 4 ? argv[4] : VEXLOCTL_PROGRAM;
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "ui_window measures the program on an X display: set DISPLAY (Xvfb)\n");
        return 1;
    }
    std::vector<double> start, rss, cpu, started, dialogs;
    for (int i = 0; i < runs; ++i) {
        const Run r = MeasureProgram(program, vexloctl, seconds);
        std::printf("run %d: first window %.0f ms, resident %.1f MB, preview %.2f %% of a core\n", i + 1,
            r.startMs, r.rssMb, r.cpuPercent);
        if (r.startMs >= 0) {
            start.push_back(r.startMs);
            rss.push_back(r.rssMb);
            cpu.push_back(r.cpuPercent);
        }
    }
    for (int i = 0; i < runs; ++i) {
        const DialogRun d = MeasureDialogs(self, program, vexloctl);
        std::printf("run %d: in-process resident %.1f MB after start, %.1f MB after every dialog\n", i + 1,
            d.startedMb, d.afterMb);
        if (d.afterMb > 0) {
            started.push_back(d.startedMb);
            dialogs.push_back(d.afterMb);
        }
    }
    std::printf("%s, %d runs, %d s of preview each:\n", program.c_str(), runs, seconds);
    Summarise("exec to first window", start, "ms");
    Summarise("resident after start", rss, "MB");
    Summarise("preview shown, wave (CPU)", cpu, "% of a core");
    Summarise("in-process resident after start", started, "MB");
    Summarise("in-process after every dialog once", dialogs, "MB");
    return 0;
}
