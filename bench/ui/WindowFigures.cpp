// SPDX-License-Identifier: GPL-3.0-or-later
// What the shown program costs under X (run it on Xvfb, with a window manager such as openbox
// for the minimised state): `vexlo --simulate` is started in a fresh home with the lighting
// panel on in the wave mode, `runs` times. Each run gives the time from exec to the first
// window mapped on the display (and the CPU time the program used until then), the resident memory 2 s later
// (and how it divides: heap and other anonymous memory against mapped files), then, over `seconds` each, the
// CPU share (the process's own CPU time, /proc) and the wake-ups (context switches of all its threads) in
// these states: window shown; window minimised; keyboard unplugged with the window shown (no tray: the
// no-keyboard panel covers the window). A further run starts the program on an empty hidraw tree (no keyboard
// at all). Then, `runs` times, a fresh process of this program runs the same application object, waits for
// its window and opens every dialog once (profile manager, key editor for a key and for the macros, About
// box, automatic switching rules), telling the resident memory before and after. Prints each run, then the
// median, min and max of each figure.
//   usage: ui_window [runs] [seconds] [path of vexlo] [path of vexloctl]   (needs DISPLAY)
#include "keys/KeyTables.h"
#include "sim/tree/SimControl.h"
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
#include <map>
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
constexpr int kStateSettleMs = 1000; // after a change of state, before measuring it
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

// CPU time and wake-ups of a process between two moments.
struct Load {
    double cpuPercent = -1;
    double wakeups = -1; // per second
};

// Context switches of each thread of a process so far, by thread id: each one is a wake-up
// or a preemption of that thread.
std::map<std::string, unsigned long long> ContextSwitches(pid_t pid)
{
    std::map<std::string, unsigned long long> threads;
    std::error_code ec;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
        const std::string status = task.path().string() + "/status";
        threads[task.path().filename().string()] = bench::StatusValue(status, "voluntary_ctxt_switches")
            + bench::StatusValue(status, "nonvoluntary_ctxt_switches");
    }
    return threads;
}

Load MeasureLoad(pid_t pid, int seconds)
{
    const double cpu0 = bench::CpuSeconds(pid);
    const auto switches0 = ContextSwitches(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    Load load;
    load.cpuPercent = (bench::CpuSeconds(pid) - cpu0) / seconds * 100.0;
    // A thread that ended meanwhile is not counted; one that started is counted whole.
    unsigned long long switches = 0;
    for (const auto& [thread, count] : ContextSwitches(pid)) {
        const auto before = switches0.find(thread);
        switches += before == switches0.end() ? count : count - std::min(count, before->second);
    }
    load.wakeups = static_cast<double>(switches) / seconds;
    return load;
}

// Resident memory by kind (/proc/PID/smaps_rollup), in MB.
struct Memory {
    double resident = 0;
    double anonymous = 0; // heap, thread stacks, pictures and fonts decoded into memory
    double files = 0; // mapped program and libraries (and fonts read by mapping)
};

Memory MeasureMemory(pid_t pid)
{
    Memory m;
    const std::string file = "/proc/" + std::to_string(pid) + "/smaps_rollup";
    m.resident = static_cast<double>(bench::StatusValue(file, "Rss")) / 1024.0;
    m.anonymous = static_cast<double>(bench::StatusValue(file, "Anonymous")) / 1024.0;
    m.files = m.resident - m.anonymous;
    return m;
}

// Runs a command line through the shell; its output, without the last line break.
std::string Output(const std::string& command)
{
    std::string text;
    if (FILE* out = ::popen(command.c_str(), "r")) {
        char buffer[256];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
            text.append(buffer, n);
        ::pclose(out);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The simulated keyboard's folder of a program started with TMPDIR in the run's home.
std::string SimulatorRoot(const std::string& home)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(home + "/tmp", ec))
        if (std::filesystem::exists(entry.path() / sim::kControlSocketName, ec))
            return entry.path().string();
    return {};
}

struct Run {
    double startMs = -1;
    double startCpuMs = -1; // CPU time the program used until then: hardly moved by other load
    Memory memory;
    Load shown;
    Load minimised;
    Load removed;
};

struct Started {
    pid_t pid = -1;
    std::string home;
    double startMs = -1;
    double startCpuMs = -1;
};

// Starts the program in a fresh home and waits for its window; startMs stays -1 when none
// shows. emptyTree: on an empty hidraw tree instead of the simulated keyboard.
Started StartProgram(const std::string& program, const std::string& vexloctl, bool emptyTree)
{
    Started started;
    started.home = MakeHome(vexloctl);
    std::filesystem::create_directories(started.home + "/tmp");
    std::filesystem::create_directories(started.home + "/empty-tree/class/hidraw");
    std::filesystem::create_directories(started.home + "/empty-tree/dev");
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
    started.pid = ::fork();
    if (started.pid == 0) {
        UseHome(started.home);
        ::setenv("TMPDIR", (started.home + "/tmp").c_str(), 1);
        if (emptyTree) {
            ::setenv("VEXLO_HIDRAW_ROOT", (started.home + "/empty-tree").c_str(), 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        } else {
            ::execl(program.c_str(), program.c_str(), "--simulate", static_cast<char*>(nullptr));
        }
        std::_Exit(127);
    }
    if (const auto mapped = WaitForMap(x, kMapLimitMs)) {
        started.startMs = Ms(*mapped - start);
        started.startCpuMs = bench::CpuSeconds(started.pid) * 1000.0;
    }
    xcb_disconnect(x);
    return started;
}

void EndProgram(const Started& started)
{
    ::kill(started.pid, SIGTERM);
    ::waitpid(started.pid, nullptr, 0);
    std::error_code ec;
    std::filesystem::remove_all(started.home, ec);
}

Run MeasureProgram(const std::string& program, const std::string& vexloctl, int seconds)
{
    Run run;
    const Started started = StartProgram(program, vexloctl, false);
    const pid_t pid = started.pid;
    run.startMs = started.startMs;
    run.startCpuMs = started.startCpuMs;
    if (run.startMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
        run.memory = MeasureMemory(pid);
        run.shown = MeasureLoad(pid, seconds);

        // Minimised by the window manager, as a person does with its title bar.
        const std::string window = Output(
            "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null | head -n 1");
        if (!window.empty() && std::system(("xdotool windowminimize --sync " + window).c_str()) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kStateSettleMs));
            run.minimised = MeasureLoad(pid, seconds);
            if (std::system(("xdotool windowactivate --sync " + window + " >/dev/null 2>&1").c_str()) != 0)
                std::fprintf(stderr, "could not show the window again\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(kStateSettleMs));
        }

        // The keyboard unplugged: no tray here, so the window stays shown under its
        // no-keyboard panel.
        std::string reply;
        const std::string root = SimulatorRoot(started.home);
        if (!root.empty() && sim::SendControlLine(root, "unplug", &reply)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kStateSettleMs));
            run.removed = MeasureLoad(pid, seconds);
        } else {
            std::fprintf(stderr, "could not unplug the simulated keyboard: %s\n", reply.c_str());
        }
    }
    EndProgram(started);
    return run;
}

// The program started with no keyboard anywhere; its window says so.
Load MeasureWithoutKeyboard(const std::string& program, const std::string& vexloctl, int seconds)
{
    Load load;
    const Started started = StartProgram(program, vexloctl, true);
    if (started.startMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
        load = MeasureLoad(started.pid, seconds);
    }
    EndProgram(started);
    return load;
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
    std::vector<double> start, startCpu, rss, anonymous, files, cpu, wake, minCpu, minWake, goneCpu, goneWake,
        noneCpu, noneWake;
    std::vector<double> started, dialogs;
    const auto keep = [](std::vector<double>& into, double value) {
        if (value >= 0)
            into.push_back(value);
    };
    for (int i = 0; i < runs; ++i) {
        const Run r = MeasureProgram(program, vexloctl, seconds);
        std::printf("run %d: first window %.0f ms (%.0f ms of CPU), resident %.1f MB (anonymous %.1f, files "
                    "%.1f); shown "
                    "%.2f %% %.1f wake-ups/s; minimised %.2f %% %.1f/s; keyboard unplugged %.2f %% %.1f/s\n",
            i + 1, r.startMs, r.startCpuMs, r.memory.resident, r.memory.anonymous, r.memory.files,
            r.shown.cpuPercent, r.shown.wakeups, r.minimised.cpuPercent, r.minimised.wakeups,
            r.removed.cpuPercent, r.removed.wakeups);
        if (r.startMs < 0)
            continue;
        start.push_back(r.startMs);
        startCpu.push_back(r.startCpuMs);
        rss.push_back(r.memory.resident);
        anonymous.push_back(r.memory.anonymous);
        files.push_back(r.memory.files);
        keep(cpu, r.shown.cpuPercent);
        keep(wake, r.shown.wakeups);
        keep(minCpu, r.minimised.cpuPercent);
        keep(minWake, r.minimised.wakeups);
        keep(goneCpu, r.removed.cpuPercent);
        keep(goneWake, r.removed.wakeups);
    }
    for (int i = 0; i < runs; ++i) {
        const Load none = MeasureWithoutKeyboard(program, vexloctl, seconds);
        std::printf(
            "run %d: no keyboard at start %.2f %% %.1f wake-ups/s\n", i + 1, none.cpuPercent, none.wakeups);
        keep(noneCpu, none.cpuPercent);
        keep(noneWake, none.wakeups);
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
    Summarise("  CPU time used until then", startCpu, "ms");
    Summarise("resident after start", rss, "MB");
    Summarise("  of which anonymous (heap, pictures)", anonymous, "MB");
    Summarise("  of which mapped files (libraries)", files, "MB");
    Summarise("shown, panel on, wave (CPU)", cpu, "% of a core");
    Summarise("shown, panel on, wave (wake-ups)", wake, "/s");
    Summarise("minimised (CPU)", minCpu, "% of a core");
    Summarise("minimised (wake-ups)", minWake, "/s");
    Summarise("keyboard unplugged, panel shown (CPU)", goneCpu, "% of a core");
    Summarise("keyboard unplugged, panel shown (wake-ups)", goneWake, "/s");
    Summarise("no keyboard at start (CPU)", noneCpu, "% of a core");
    Summarise("no keyboard at start (wake-ups)", noneWake, "/s");
    Summarise("in-process resident after start", started, "MB");
    Summarise("in-process after every dialog once", dialogs, "MB");
    return 0;
}
