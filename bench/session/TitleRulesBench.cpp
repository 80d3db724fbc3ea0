// SPDX-License-Identifier: GPL-3.0-or-later
// One focus change with a 1 MiB title (and with a 4 KiB one, the most a focus source
// hands on) against one rule of each kind, the title matching nowhere so that all of it is
// read; and the bounding of a 1 MiB text as a focus source does it. The goal is under 1 ms
// per rule for the 1 MiB title.
#include <benchmark/benchmark.h>

#include "session/AutoProfileRules.h"

#include <iterator>

#include <random>

namespace {

using namespace vexlo::session;

constexpr std::int64_t kTitleBytes[] = { 1 << 20, 4096 };

// Words and blanks, the look of a real title, from a fixed seed.
std::string LongTitle(std::size_t bytes)
{
    std::mt19937 random(7);
    std::string title;
    title.reserve(bytes);
    while (title.size() < bytes)
        title += (random() % 6 == 0) ? ' ' : char('a' + random() % 26);
    return title;
}

struct RuleKind {
    const char* name;
    AutoProfileRule rule;
};

const RuleKind kRuleKinds[] = {
    { "class", { FocusMatch::AppClass, "steam_app_730", 0, true } },
    { "exe", { FocusMatch::Executable, "blender", 0, true } },
    { "title-glob", { FocusMatch::TitleGlob, "*YouTube*[0-9]", 0, true } },
    { "title-glob many stars", { FocusMatch::TitleGlob, "*a*b*c*d*e*f*g*9", 0, true } },
    { "title-regex literal", { FocusMatch::TitleRegex, "Doom Eternal", 0, true } },
    { "title-regex anchored", { FocusMatch::TitleRegex, "^Blender( \\[.*\\])?$", 0, true } },
    { "title-regex classes", { FocusMatch::TitleRegex, "[A-Z][a-z]+ - (YouTube|Twitch)\\b", 0, true } },
    { "title-regex nested", { FocusMatch::TitleRegex, "(a+)+[0-9]$", 0, true } },
    // A run of ? after a star: many states for the matcher, still linear in the title.
    { "title-glob 130 ?s after a star",
        { FocusMatch::TitleGlob, "*" + std::string(130, '?') + "ex*9", 0, true } },
};

void BM_ChooseWithLongTitle(benchmark::State& state)
{
    const RuleKind& kind = kRuleKinds[state.range(0)];
    const std::int64_t bytes = state.range(1);
    state.SetLabel(kind.name);
    AutoProfileRules rules;
    std::string error;
    if (!rules.Add(kind.rule, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    FocusedWindow window;
    window.appId = window.instance = window.executable = window.title = LongTitle(std::size_t(bytes));
    for (auto _ : state)
        benchmark::DoNotOptimize(rules.Choose(window));
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(BM_ChooseWithLongTitle)
    ->ArgsProduct({ benchmark::CreateDenseRange(0, std::size(kRuleKinds) - 1, 1),
        { std::begin(kTitleBytes), std::end(kTitleBytes) } })
    ->Unit(benchmark::kMicrosecond);

void BM_BoundMegabyteText(benchmark::State& state)
{
    const std::string text = LongTitle(1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(BoundFocusText(text));
}
BENCHMARK(BM_BoundMegabyteText)->Unit(benchmark::kMicrosecond);

} // namespace
