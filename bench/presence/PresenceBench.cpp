// SPDX-License-Identifier: GPL-3.0-or-later
// CPU cost of the presence monitor on the real hidraw backend against a served simulator
// tree: one probe cycle while the keyboard is present (run ten times a second), and one
// enumeration pass over 20 hidraw interfaces.
#include "device/DeviceLink.h"
#include "device/HidDevice.h"
#include "device/KeyboardIds.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceSink.h"
#include "device/PresenceState.h"
#include "device/hidraw/HidrawBackend.h"
#include "support/QuietSession.h"
#include "support/ServedTree.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

using namespace vexlo;

namespace {

double ThreadCpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_PresenceProbeCycle(benchmark::State& state)
{
    bench::ServedTree t(1, device::kModel5004.vendorId, device::kModel5004.productId);
    auto backend = device::hidraw::MakeHidrawBackend(t.root);
    device::DeviceLink link(*backend);
    device::PresenceState presence;
    presence.SetAutoShowDone(true);
    bench::NullPresenceSink sink;
    device::PresenceMonitor monitor(link, presence, sink);
    monitor.PresenceStep(); // attaches
    if (!link.KeyboardConnected()) {
        state.SkipWithError("the simulated keyboard was not found");
        return;
    }
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor.PresenceStep());
    const double perCycle = (ThreadCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    // Share of one core spent probing at one probe per 100 ms.
    state.counters["core_pct_at_10Hz"] = perCycle / 0.1 * 100.0;
    state.counters["cpu_us_per_cycle"] = perCycle * 1e6;
}
BENCHMARK(BM_PresenceProbeCycle)->Unit(benchmark::kMicrosecond);

void BM_EnumerateTwentyInterfaces(benchmark::State& state)
{
    // Ten keyboards, two interfaces each.
    bench::ServedTree t(10, device::kModel5004.vendorId, device::kModel5004.productId);
    auto backend = device::hidraw::MakeHidrawBackend(t.root);
    device::CHidDevice device(*backend);
    std::size_t paths = 0;
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        device.Enumerate();
        paths = 0;
        while (device.NextPath())
            ++paths;
        device.FreePaths();
    }
    const double perPass = (ThreadCpuSeconds() - cpuStart) / static_cast<double>(state.iterations());
    if (paths != 20)
        state.SkipWithError("expected 20 interfaces");
    state.counters["interfaces"] = static_cast<double>(paths);
    state.counters["cpu_us_per_pass"] = perPass * 1e6;
}
BENCHMARK(BM_EnumerateTwentyInterfaces)->Unit(benchmark::kMicrosecond);

} // namespace
