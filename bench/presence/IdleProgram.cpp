// SPDX-License-Identifier: GPL-3.0-or-later
// What the program costs while it waits in the tray: starts `vexlo /Start` hidden against a
// simulated keyboard served as a hidraw tree, and prints the time until it attached, its CPU
// share and wake-ups per second over a span (30 s unless given, from /proc), and its resident
// memory. Then the removal and arrival latency of the presence monitor against the same kind
// of tree, event-driven and with the timed probe.
//   usage: presence_idle [seconds] [path of vexlo]
#include "device/DeviceLink.h"
#include "device/KeyboardIds.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceSink.h"
#include "device/PresenceState.h"
#include "device/hidraw/HidrawBackend.h"
#include "support/ProcStat.h"
#include "support/ServedTree.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vexlo;
using bench::CpuSeconds;
using bench::StatusValue;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDefaultSeconds = 30;
constexpr int kLatencyRounds = 10;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Polls every 200 us, which bounds how finely a caller can time an event by the return of this
// function. The condition is tested once more after the deadline, so a change during the last
// sleep still counts and a zero limit still gets one test.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return condition();
}

// Context switches of every thread of a process: each one is a wake-up.
unsigned long long WakeUps(pid_t pid)
{
    // The kernel counts switches from the start of each thread, so a rate needs the difference of
    // two readings. If the task folder cannot be opened, the error code leaves the loop empty and
    // the result is 0.
    unsigned long long total = 0;
    std::error_code ec;
    for (const auto& task :
        std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        const std::string status = task.path().string() + "/status";
        total += StatusValue(status, "voluntary_ctxt_switches")
            + StatusValue(status, "nonvoluntary_ctxt_switches");
    }
    return total;
}

void MeasureProgram(const std::string& program, int seconds)
{
    // The tree must outlive the child process, which is why it is a local of the whole function.
    // The home folder lies under its root, so the program finds no settings of the real user.
    bench::ServedTree t(1, device::kModel5004.vendorId, device::kModel5004.productId);
    const std::string home = t.root + "/home";
    std::filesystem::create_directories(home + "/runtime");
    // The XDG rules ask for a runtime folder that its owner alone can access.
    std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);
    // Taken before the fork, so the time to attach includes creating the process and loading the
    // program.
    const Clock::time_point start = Clock::now();
    const pid_t pid = ::fork();
    // The child changes its own copy of the environment and then becomes the program; the parent's
    // environment stays as it was.
    if (pid == 0) {
        ::setenv("VEXLO_HIDRAW_ROOT", t.root.c_str(), 1);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
        // Without an X display Qt could not open its usual platform, so the offscreen one lets the
        // program run on a headless machine.
        if (!std::getenv("DISPLAY"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(program.c_str(), program.c_str(), "/Start", static_cast<char*>(nullptr));
        // Reached when execl fails. _Exit leaves without running the exit handlers and stream
        // flushes inherited from the parent; 127 is the shell's code for a command that was not
        // found.
        std::_Exit(127);
    }
    if (pid < 0) {
        std::printf("cannot start %s\n", program.c_str());
        return;
    }
    // Attachment is observed from the keyboard's side, as an open connection to the command
    // interface, so the program needs no hook for it. After 10 s the run goes on and the report
    // says "never attached".
    const bool attached = WaitFor(
        [&] { return t.tree->ConnectionCount(0, sim::SimInterface::Command) > 0; }, std::chrono::seconds(10));
    const double toAttach = Ms(Clock::now() - start);
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the attach reads settle
    // Baselines are read after the settling second, so start-up work does not count as idle cost.
    const double cpu0 = CpuSeconds(pid);
    const unsigned long long wake0 = WakeUps(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double cpu = CpuSeconds(pid) - cpu0;
    const unsigned long long wakes = WakeUps(pid) - wake0;
    // Memory has to be read while the process lives. After that it is asked to end and is reaped,
    // before the served tree goes away.
    const unsigned long long rssKb = StatusValue("/proc/" + std::to_string(pid) + "/status", "VmRSS");
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    std::printf("program hidden, keyboard attached (%s):\n", program.c_str());
    std::printf("  start to attach      %s%.0f ms\n", attached ? "" : "(never attached) ", toAttach);
    // For example, 0.06 s of CPU over 30 s prints as 0.200 % of one core, and 90 wake-ups as 3.00
    // per second.
    std::printf("  CPU over %d s        %.3f s = %.3f %% of one core\n", seconds, cpu, cpu / seconds * 100.0);
    std::printf("  wake-ups             %.2f per second\n", static_cast<double>(wakes) / seconds);
    std::printf("  resident memory      %.1f MB\n", static_cast<double>(rssKb) / 1024.0);
}

// Notes the moments the monitor reports a removal and an attach.
class TimingSink : public device::PresenceSink {
public:
    void ProfileSync() override { attached = Clock::now(); }
    void KeyboardRemoved() override { removed = Clock::now(); }
    void HideMain() override { }
    void ShowMain() override { }
    void StartTimer(int) override { }
    void SetTrayIcon(int) override { }
    void AskDefaultMatrix() override { }

    // Atomic, so a callback may store the time on one thread while MeasureLatency polls on
    // another. The zero start value lies before any measured moment and therefore never looks like
    // a fresh event.
    std::atomic<Clock::time_point> attached { Clock::time_point() };
    std::atomic<Clock::time_point> removed { Clock::time_point() };
};

// A connection that tells no removal.
class ProbedConnection : public device::HidConnection {
public:
    // Takes ownership of the real connection. The overrides below pass straight through, so
    // traffic and locking match the event-driven run; anything not overridden falls back to the
    // base class.
    explicit ProbedConnection(std::unique_ptr<device::HidConnection> inner)
        : inner_(std::move(inner))
    {
    }
    uint16_t VendorId() const override { return inner_->VendorId(); }
    uint16_t ProductId() const override { return inner_->ProductId(); }
    std::vector<uint8_t> ReportDescriptor() const override { return inner_->ReportDescriptor(); }
    bool Read(std::span<uint8_t> buffer, std::size_t* transferred, int timeoutMs) override
    {
        return inner_->Read(buffer, transferred, timeoutMs);
    }
    bool Write(std::span<const uint8_t> report, std::size_t* transferred, int timeoutMs) override
    {
        return inner_->Write(report, transferred, timeoutMs);
    }
    std::size_t DiscardPendingInput() override { return inner_->DiscardPendingInput(); }
    device::LockResult LockExclusive(int timeoutMs) override { return inner_->LockExclusive(timeoutMs); }
    void UnlockExclusive() override { inner_->UnlockExclusive(); }
    void Close() override { inner_->Close(); }

private:
    std::unique_ptr<device::HidConnection> inner_;
};

// Hides the backend's events, so the monitor probes on its timer.
class TimedBackend : public device::HidBackend {
public:
    // Keeps a reference without owning it, so the wrapped backend has to outlive this object.
    explicit TimedBackend(device::HidBackend& inner)
        : inner_(inner)
    {
    }
    bool Enumerate(std::vector<device::HidInterfaceInfo>& interfaces) override
    {
        return inner_.Enumerate(interfaces);
    }
    std::unique_ptr<device::HidConnection> Open(
        const std::string& path, bool wantRead, bool wantWrite, device::OpenFailure* failure) override
    {
        auto opened = inner_.Open(path, wantRead, wantWrite, failure);
        // A failed open stays null, with the failure details left as the inner backend set them;
        // wrapping a null connection would crash on its first use.
        return opened ? std::make_unique<ProbedConnection>(std::move(opened)) : nullptr;
    }

private:
    device::HidBackend& inner_;
};

// Takes a copy because it sorts. The median is the element at size / 2: with 10 samples that is
// index 5, the upper of the two middle values.
void Summarise(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        std::printf("  %-22s no samples\n", what);
        return;
    }
    std::printf("  %-22s median %.1f ms, max %.1f ms\n", what, ms[ms.size() / 2], ms.back());
}

void MeasureLatency(bool events)
{
    bench::ServedTree t(1, device::kModel5004.vendorId, device::kModel5004.productId);
    auto hidraw = device::hidraw::MakeHidrawBackend(t.root);
    TimedBackend timed(*hidraw);
    // The cast gives both branches the common base type. The locals are declared so that the
    // monitor is destroyed before the sink, state, link and backends it works with.
    device::DeviceLink link(events ? static_cast<device::HidBackend&>(*hidraw) : timed);
    device::PresenceState state;
    state.SetAutoShowDone(true);
    TimingSink sink;
    device::PresenceMonitor monitor(link, state, sink);
    monitor.Start();
    // The first round has to begin with an attached keyboard, or its unplugging would cause no
    // removal to time.
    WaitFor([&] { return link.KeyboardConnected(); }, std::chrono::seconds(5));
    std::vector<double> removal, arrival;
    const auto keyboard = t.tree->Keyboard(0);
    for (int round = 0; round < kLatencyRounds; ++round) {
        // The pause lets the monitor settle after the previous change before the next one is
        // timed.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        Clock::time_point at = Clock::now();
        keyboard->Unplug();
        // Comparing with the moment of unplugging rejects the time stamp left by an earlier round.
        // The sample uses the sink's own stamp, so the polling interval adds nothing to it. A
        // removal not seen within 5 s yields no sample.
        if (WaitFor([&] { return sink.removed.load() > at; }, std::chrono::seconds(5)))
            removal.push_back(Ms(sink.removed.load() - at));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        at = Clock::now();
        keyboard->Plug();
        if (WaitFor([&] { return sink.attached.load() > at; }, std::chrono::seconds(5)))
            arrival.push_back(Ms(sink.attached.load() - at));
    }
    // Stopped before the results are printed and before the sink goes out of scope.
    monitor.Stop();
    std::printf("presence monitor, %s:\n", events ? "event-driven" : "timed probe");
    Summarise("removal noticed", removal);
    Summarise("arrival attached", arrival);
}

} // namespace

int main(int argc, char** argv)
{
    // atoi returns 0 for text that is no number; the lower bound of 1 keeps the later divisions by
    // the span valid.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultSeconds;
    const std::string program = argc > 2 ? argv[2] : VEXLO_PROGRAM;
    MeasureProgram(program, seconds);
    MeasureLatency(true);
    MeasureLatency(false);
    return 0;
}
