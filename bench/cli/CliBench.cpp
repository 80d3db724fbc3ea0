// SPDX-License-Identifier: GPL-3.0-or-later
// vexloctl commands as a script runs them: the built program started once per iteration
// against a keyboard served as a hidraw tree whose every reply arrives 1 ms after its
// request. Reports the requests each command sends ("exchanges") beside the wall time.
#include <benchmark/benchmark.h>

#include "support/ServedTree.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace vexlo;

constexpr int kReplyLatencyMs = 1;

// Runs vexloctl with args and the served tree as its hidraw root; its output is dropped.
// Returns its exit code (-1 when it could not be started).
int RunVexloctl(const std::string& root, const std::vector<std::string>& args)
{
    std::vector<std::string> argStrings { VEXLOCTL_PATH };
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings { "VEXLO_HIDRAW_ROOT=" + root, "XDG_DATA_HOME=" + root + "/data",
        "XDG_CONFIG_HOME=" + root + "/config", "HOME=" + root };
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_Command(benchmark::State& state, std::vector<std::string> args)
{
    bench::ServedTree served(1, 0x0C45, 0x5004);
    auto keyboard = served.tree->Keyboard(0);
    keyboard->SetLatencyMs(kReplyLatencyMs);
    keyboard->SetRecordRequests(true);
    const std::string backup = served.root + "/backup.vxl";
    for (std::string& arg : args)
        if (arg == "FILE")
            arg = backup;
    std::size_t requests = 0;
    int iteration = 0;
    for (auto _ : state) {
        std::vector<std::string> run = args;
        // A lighting change alternates between two values, so every run writes.
        if (run.size() == 3 && run[1] == "--brightness")
            run[2] = iteration++ % 2 ? "2" : "3";
        keyboard->ClearRequests();
        if (RunVexloctl(served.root, run) != 0) {
            state.SkipWithError("vexloctl failed");
            break;
        }
        requests = keyboard->RequestCount();
    }
    state.counters["exchanges"] = double(requests);
}

BENCHMARK_CAPTURE(BM_Command, status, std::vector<std::string> { "status" })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, profile, std::vector<std::string> { "profile" })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_Command, lighting_brightness, std::vector<std::string> { "lighting", "--brightness", "3" })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(
    BM_Command, lighting_report_rate, std::vector<std::string> { "lighting", "--report-rate", "1" })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, lighting_show, std::vector<std::string> { "lighting" })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, keys, std::vector<std::string> { "keys" })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, macros, std::vector<std::string> { "macros" })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, backup, std::vector<std::string> { "backup", "FILE" })
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, assign, std::vector<std::string> { "assign", "A", "key:B" })
    ->Unit(benchmark::kMillisecond);

} // namespace
