// SPDX-License-Identifier: GPL-3.0-or-later
// Apply of a macro area that fills the simulated keyboard's capacity, with every reply
// arriving 1 ms after its request. Reports the wall time against the ideal of one
// millisecond per exchange ("per_exchange_ratio"). Argument 0: the whole Apply (cache file
// save and upload); 1: the upload alone.
#include <benchmark/benchmark.h>

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "session/ConfigSession.h"
#include "settings/AppPaths.h"
#include "settings/SettingsStore.h"
#include "settings/Texts.h"
#include "settings/UserDataFolder.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"
#include "support/QuietSession.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace {

using namespace vexlo;

// Macros whose area, without names, is exactly `capacity` bytes.
std::vector<macros::MacroRecord> FillingMacros(std::size_t capacity)
{
    std::vector<macros::MacroRecord> list;
    // The count starts with 16 bytes taken before any macro; each macro then adds 2 + 4 bytes and
    // 4 per event.
    std::size_t size = 16;
    std::uint16_t id = 1;
    // Goes on only while a macro with one event (10 bytes) still fits, so room below is at least 1
    // and no macro is left without events. With a capacity of 102, room is (102 - 16 - 6) / 4 =
    // 20, size becomes 16 + 6 + 80 = 102 and the loop ends.
    while (size + 2 + 4 + 4 <= capacity) {
        const std::size_t room = (capacity - size - 2 - 4) / 4;
        macros::MacroRecord m;
        m.id = id++;
        m.repeatCount = 1;
        const std::size_t events = std::min<std::size_t>(room, macros::MAX_MACRO_EVENTS);
        for (std::size_t i = 0; i < events; ++i)
            m.events.push_back({ 10, 0x1E, std::uint16_t(i % 2) });
        size += 2 + 4 + 4 * events;
        list.push_back(std::move(m));
    }
    return list;
}

void BM_ApplyFullMacroArea(benchmark::State& state)
{
    // The process id keeps the folders of benchmarks running at the same time apart.
    const std::filesystem::path root
        = std::filesystem::temp_directory_path() / ("vexlo-bench-session-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "program");
    auto keyboard = sim::SimKeyboard::Create();
    sim::SimHidBackend backend(keyboard);
    device::DeviceLink link(backend);
    // The link is brought up by hand, with no presence monitor: device opened, then connected
    // state, model, capacity and default keymap set before the session is built on it.
    link.CommandDevice().Open(sim::SimHidBackend::CommandPath(0, *keyboard), true, true);
    link.SetKeyboardConnected(true);
    link.SetKeyboardModel(keyboard->VendorId(), keyboard->ProductId());
    link.SetMacroCapacity(keyboard->MacroCapacity());
    std::array<std::uint8_t, device::kKeymapBufferSize> keymap {};
    device::CmdReadDefaultKeymap(link, keymap);
    link.SetDefaultKeymap(keymap);

    bench::SilentPrompts prompts;
    const settings::AppPaths paths = settings::AppPaths::ForProgramFolder(root / "program");
    const settings::Texts texts(paths.programFolder);
    const settings::FrameworkStore store(root / "registry.ini", "bench");
    session::ConfigSession s(session::SessionEnvironment {
        link, prompts, texts, store, settings::UserDataFolder::At(root / "data"), paths });
    s.OnProfileSync(); // creates the cache file Apply rewrites
    {
        // The lock covers only the swap of the macro list and is released before the timed passes.
        std::lock_guard lock(s.Context().Image().CfgLock);
        s.Context().Image().macros = FillingMacros(link.MacroCapacity());
    }
    // Set after the keymap read and the profile sync, so that the setup does not pay the delay.
    keyboard->SetLatencyMs(1);

    double ratio = 0;
    std::size_t exchanges = 0;
    for (auto _ : state) {
        s.Transfer().MarkAssignmentsChanged();
        // Emptied on each pass so that RequestCount below covers this pass alone.
        keyboard->ClearRequests();
        const auto start = std::chrono::steady_clock::now();
        bool ok = true;
        if (state.range(0) == 0) {
            s.Transfer().ApplyChanges(); // cache file save + upload
            // Success is read from the session's state: no changes may be left pending.
            ok = !s.Context().PendingChanges();
        } else {
            ok = s.Transfer().UploadProfileImage(false) == 1; // the transfer alone
        }
        const auto elapsed = std::chrono::steady_clock::now() - start;
        exchanges = keyboard->RequestCount();
        // With 1 ms per reply the ideal is 1.0; 500 exchanges in 600 ms would give 1.2. Each pass
        // overwrites the value, so the counters show the last one.
        ratio = std::chrono::duration<double, std::milli>(elapsed).count() / double(exchanges);
        if (!ok)
            state.SkipWithError("apply failed");
    }
    state.counters["exchanges"] = double(exchanges);
    state.counters["area_bytes"] = double(link.MacroCapacity());
    state.counters["per_exchange_ratio"] = ratio;
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ApplyFullMacroArea)->Unit(benchmark::kMillisecond)->Iterations(5)->Arg(0)->Arg(1);

} // namespace
