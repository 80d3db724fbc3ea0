// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/LightingPreview.h"

#include <benchmark/benchmark.h>

namespace {

using namespace vexlo::lighting;

// One preview step of a mode, as the 50 ms timer runs it (goal: well under 20 us).
void PreviewStep(benchmark::State& bench)
{
    const auto mode = static_cast<std::uint8_t>(bench.range(0));
    LightingState state;
    state.mode = mode;
    state.multicolour = bench.range(1) != 0;
    state.direction = kDirectionForward;
    state.colour = MakeColour(200, 100, 50);
    state.panelOn = true;
    LightingPreview preview(1);
    KeyOverlays overlays {};
    preview.Step(state, overlays); // tables resolved, first-step set-up done
    for (auto _ : bench) {
        preview.Step(state, overlays);
        benchmark::DoNotOptimize(overlays);
    }
    bench.SetLabel("mode " + std::to_string(mode) + (state.multicolour ? " multicolour" : " one colour"));
}

BENCHMARK(PreviewStep)
    ->ArgsProduct({ { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20 }, { 1, 0 } })
    ->Unit(benchmark::kMicrosecond);

} // namespace
