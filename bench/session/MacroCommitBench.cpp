// SPDX-License-Identifier: GPL-3.0-or-later
// The macro editor's commit of a full list (100 macros of 4000 events) into the image, with
// every table holding macro assignments to check: the list is copied into the image as the
// editor's Apply does. The goal is under 10 ms per commit.
#include <benchmark/benchmark.h>

#include "keys/KeyTables.h"
#include "profiles/ConfigImage.h"
#include "session/MacroCommit.h"

namespace {

using namespace vexlo;

std::vector<macros::MacroRecord> FullList()
{
    std::vector<macros::MacroRecord> list(macros::MAX_MACROS);
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].id = uint16_t(i + 1);
        list[i].name = u"Macro " + std::u16string(1, char16_t(u'0' + i % 10));
        list[i].newMacroFlag = i % 2;
        list[i].events.assign(macros::MAX_MACRO_EVENTS, { 10, 0x01E, macros::kActionPress });
    }
    return list;
}

void BM_CommitFullMacroList(benchmark::State& state)
{
    const std::vector<macros::MacroRecord> list = FullList();
    profiles::ConfigImage image;
    for (auto _ : state) {
        state.PauseTiming();
        for (int table = 0; table < profiles::kKeyTableCount; ++table)
            for (keys::KeyIndex key = 0; key < 256; ++key)
                image.SetEntry(table, key, { keys::KIND_MACRO, 1, key % (macros::MAX_MACROS + 1), 0, 0 });
        state.ResumeTiming();
        benchmark::DoNotOptimize(session::CommitMacroList(image, list));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(list.size() * macros::kMacroRecordSize));
}
BENCHMARK(BM_CommitFullMacroList)->Unit(benchmark::kMillisecond);

} // namespace
