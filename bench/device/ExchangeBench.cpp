// What the command protocol costs on top of the keyboard: one exchange against the in-process
// simulator without latency, and an export-sized read with 1 ms per report.
#include "device/CommandProtocol.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <vector>

#include <sys/prctl.h>

namespace {

using namespace vexlo;

struct AttachedLink {
    explicit AttachedLink(int latencyMs)
        : keyboard(sim::SimKeyboard::Create())
        , backend(keyboard)
        , link(backend)
    {
        keyboard->SetRecordRequests(false);
        keyboard->SetLatencyMs(latencyMs);
        link.CommandDevice().Open(sim::SimHidBackend::CommandPath(0, *keyboard), true, true);
        link.SetKeyboardModel(keyboard->VendorId(), keyboard->ProductId());
        link.SetKeyboardConnected(true);
    }
    std::shared_ptr<sim::SimKeyboard> keyboard;
    sim::SimHidBackend backend;
    device::DeviceLink link;
};

void BM_OneExchange(benchmark::State& state)
{
    AttachedLink attached(0);
    std::array<uint8_t, device::kStatusBlockSize> status {};
    for (auto _ : state) {
        if (device::CmdGetStatus(attached.link, status) != device::kCommandOk)
            state.SkipWithError("exchange failed");
        benchmark::DoNotOptimize(status);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneExchange);

// Three key maps and a 16 KiB macro area, as an export reads them.
void BM_ExportRead(benchmark::State& state)
{
    constexpr int kLatencyMs = 1;
    constexpr std::size_t kMacroBytes = 16384;
    // The simulator's timed wait stands for the keyboard here; the kernel's default 50 us timer
    // slack would be charged to every report although neither the program nor a real
    // keyboard causes it.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    AttachedLink attached(kLatencyMs);
    std::array<uint8_t, device::kKeymapBufferSize> keymap {};
    std::vector<uint8_t> macros(kMacroBytes);
    const std::size_t exchanges
        = 3 * device::ChunkCount(attached.link.KeymapLength()) + device::ChunkCount(kMacroBytes);

    double totalSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int profile = 0; profile < 3; ++profile) {
            if (device::CmdReadKeymap(attached.link, profile, keymap) != device::kCommandOk)
                state.SkipWithError("key map read failed");
        }
        if (device::CmdReadMacros(attached.link, macros) != device::kCommandOk)
            state.SkipWithError("macro read failed");
        totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double keyboardSeconds = static_cast<double>(exchanges) * kLatencyMs / 1000.0;
    state.counters["exchanges"] = static_cast<double>(exchanges);
    // Total time over what the keyboard itself costs (exchanges x 1 ms); goal at most 1.05.
    state.counters["time_ratio"] = totalSeconds / static_cast<double>(state.iterations()) / keyboardSeconds;
}
BENCHMARK(BM_ExportRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
