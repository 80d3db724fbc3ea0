// SPDX-License-Identifier: GPL-3.0-or-later
// What the command protocol costs on top of the keyboard: one exchange against the in-process
// simulator without latency, an export-sized read with 1 ms per report, and what the lock
// that keeps other programs out adds to one exchange on the real hidraw backend (CPU time of
// the exchanging thread, with the lock and by hand without it; goal: under 5 us more).
#include "device/CommandProtocol.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/KeyboardIds.h"
#include "device/hidraw/HidrawBackend.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"
#include "support/ServedTree.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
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

// A link attached to the command interface of a keyboard served as a hidraw tree.
struct HidrawLink {
    HidrawLink()
        : served(1, device::kModel5004.vendorId, device::kModel5004.productId)
        , backend(device::hidraw::MakeHidrawBackend(served.root))
        , link(*backend)
    {
        std::vector<device::HidInterfaceInfo> listed;
        backend->Enumerate(listed);
        for (const device::HidInterfaceInfo& info : listed)
            if (info.usagePage == device::kCommandUsagePage && info.usage == device::kCommandUsage)
                link.CommandDevice().Open(info.path, true, true);
        link.SetKeyboardModel(device::kModel5004.vendorId, device::kModel5004.productId);
        link.SetKeyboardConnected(true);
    }
    bench::ServedTree served;
    std::unique_ptr<device::hidraw::HidrawBackend> backend;
    device::DeviceLink link;
};

// One status exchange; locked:1 as the program makes it, locked:0 the same drain, write and
// read without taking the interface.
void BM_HidrawExchange(benchmark::State& state)
{
    HidrawLink attached;
    const bool locked = state.range(0) != 0;
    const device::ReportFrame request
        = device::BuildRequest(device::CMD_GET_STATUS, device::kStatusBlockSize, 0);
    device::ReportFrame reply {};
    device::CHidDevice& command = attached.link.CommandDevice();
    for (auto _ : state) {
        bool ok = false;
        if (locked) {
            ok = device::ExchangeReport(attached.link, request, reply) == device::kCommandOk;
        } else {
            command.DiscardPendingInput();
            ok = command.Write(request, nullptr, device::kWriteTimeoutMs)
                && command.Read(reply, nullptr, device::kReadTimeoutMs);
        }
        if (!ok)
            state.SkipWithError("exchange failed");
        benchmark::DoNotOptimize(reply);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HidrawExchange)->ArgName("locked")->Arg(0)->Arg(1);

// Taking and letting go of the interface alone: DeviceIoLock, flock on the node, the drain.
void BM_InterfaceLock(benchmark::State& state)
{
    HidrawLink attached;
    for (auto _ : state) {
        if (attached.link.AcquireInterface(device::kInterfaceWaitMs) != device::kCommandOk)
            state.SkipWithError("the interface was busy");
        attached.link.ReleaseInterface();
    }
}
BENCHMARK(BM_InterfaceLock);

} // namespace
