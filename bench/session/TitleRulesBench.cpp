// One focus change with a 1 MB title against one rule of each kind, the title's text
// matching nowhere so that the whole title is read; and the bounding of such a title as a
// focus source does it. The goal is under 1 ms per rule.
#include <benchmark/benchmark.h>

#include "session/AutoProfileRules.h"

#include <random>

namespace {

using namespace vexlo::session;

constexpr std::size_t kTitleBytes = 1 << 20;

// Words and blanks, the look of a real title, from a fixed seed.
std::string LongTitle()
{
    std::mt19937 random(7);
    std::string title;
    title.reserve(kTitleBytes);
    while (title.size() < kTitleBytes)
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
};

void BM_ChooseWithMegabyteTitle(benchmark::State& state)
{
    const RuleKind& kind = kRuleKinds[state.range(0)];
    state.SetLabel(kind.name);
    AutoProfileRules rules;
    std::string error;
    if (!rules.Add(kind.rule, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    FocusedWindow window;
    window.appId = window.instance = window.executable = window.title = LongTitle();
    for (auto _ : state)
        benchmark::DoNotOptimize(rules.Choose(window));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kTitleBytes));
}
BENCHMARK(BM_ChooseWithMegabyteTitle)
    ->DenseRange(0, std::size(kRuleKinds) - 1)
    ->Unit(benchmark::kMicrosecond);

void BM_BoundMegabyteWindow(benchmark::State& state)
{
    FocusedWindow window;
    window.appId = window.instance = window.executable = window.title = LongTitle();
    for (auto _ : state)
        benchmark::DoNotOptimize(BoundFocusedWindow(window));
}
BENCHMARK(BM_BoundMegabyteWindow)->Unit(benchmark::kMicrosecond);

} // namespace
