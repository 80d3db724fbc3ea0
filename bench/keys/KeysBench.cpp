// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of building what Apply uploads: a key-map block from a full key table, and the macro
// area of the largest list (100 macros of 150 events), and of decoding that area again.
#include <benchmark/benchmark.h>

#include <vector>

#include "keys/FactoryKeymap.h"
#include "keys/KeyTables.h"
#include "keys/KeymapCodec.h"
#include "macros/MacroArea.h"

using namespace vexlo;

namespace {

// A table where every key of the factory map is assigned, cycling through the kinds.
keys::KeyTable FullTable(const keys::KeymapBuffer& factory)
{
    // A cleared table is the base, so a key that no factory slot names keeps its cleared entry.
    keys::KeyTable table = keys::ClearedKeyTable();
    int n = 0;
    for (int s = 0; s < keys::kKeymapSlots; ++s) {
        const keys::KeyCode code = keys::KeyCodeOfDeviceValue(keys::SlotValue(factory, s));
        // Slots without a key code do not advance n, so the five kinds rotate over real keys and
        // not over gaps in the map.
        if (code == 0)
            continue;
        keys::KeyEntry& e = table[static_cast<size_t>(keys::KeyIndexOf(code))];
        // n is incremented here, so the cases see the value after the step. The first key takes
        // case 0 with n = 1 and gets NewKeyList[1]; the second takes case 1 with n = 2 and gets
        // macro id 3. The macro ids stay within 1 to 100, the ids LargestList hands out.
        switch (n++ % 5) {
        case 0:
            e.kind = keys::KIND_KEY;
            e.value = keys::NewKeyList[static_cast<size_t>(n % keys::kNewKeyCount)].code;
            break;
        case 1:
            e.kind = keys::KIND_MACRO;
            e.value = 1 + n % 100;
            break;
        case 2:
            e.kind = keys::KIND_MEDIA;
            e.value = n % keys::kMediaCount;
            break;
        case 3:
            e.kind = keys::KIND_KEY;
            e.value = keys::kCodeRightShift;
            break;
        default:
            e.kind = keys::KIND_DISABLED;
            break;
        }
    }
    return table;
}

std::vector<macros::MacroRecord> LargestList()
{
    std::vector<macros::MacroRecord> list(macros::MAX_MACROS);
    // Ids start at 1 and are unique, while the name letters wrap after 26 macros: i = 0 and i = 26
    // are both "Macro A".
    for (int i = 0; i < macros::MAX_MACROS; ++i) {
        macros::MacroRecord& m = list[static_cast<size_t>(i)];
        m.id = static_cast<uint16_t>(i + 1);
        m.name = u"Macro " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
        // Events come in pairs that share a key code and differ in the last field, 0 then 1. For i
        // = 0, events 0 and 1 use NewKeyList[0], events 2 and 3 use NewKeyList[1]. The first field
        // runs from 0 to 490 in steps of 10, then starts over.
        for (int j = 0; j < 150; ++j) {
            const keys::KeyCode code
                = keys::NewKeyList[static_cast<size_t>((i + j / 2) % keys::kNewKeyCount)].code;
            m.events.push_back(macros::MacroEvent { 10 * (j % 50), code, static_cast<uint16_t>(j % 2) });
        }
    }
    return list;
}

void BM_EncodeKeymapBlock(benchmark::State& state)
{
    const keys::KeymapBuffer factory = keys::FactoryKeymap(384);
    const keys::KeyTable table = FullTable(factory);
    std::vector<macros::MacroRecord> list = LargestList();
    // The id lookup is built before the loop, so the timing covers the encoding alone.
    const keys::MacroIdToPositionFn position = macros::MacroPositionsOf(list);
    keys::KeymapBuffer out {};
    for (auto _ : state) {
        keys::EncodeKeymapBlock(table, factory, position, out);
        // Publishing the buffer's address and clobbering memory make the compiler treat the
        // encoded bytes as read; otherwise it could drop the work.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(
        static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(keys::kKeymapLongBytes));
}
BENCHMARK(BM_EncodeKeymapBlock);

void BM_EncodeMacroArea(benchmark::State& state)
{
    const std::vector<macros::MacroRecord> list = LargestList();
    // The buffer gets its with-names size before timing starts, so no iteration pays for
    // allocating it.
    std::vector<uint8_t> area(macros::MacroAreaSize(list).withNames);
    for (auto _ : state) {
        const bool ok = macros::EncodeMacroArea(list, area, true);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(area.size()));
    state.counters["area_bytes"] = static_cast<double>(area.size());
}
BENCHMARK(BM_EncodeMacroArea);

void BM_DecodeMacroArea(benchmark::State& state)
{
    const std::vector<macros::MacroRecord> list = LargestList();
    std::vector<uint8_t> area(macros::MacroAreaSize(list).withNames);
    // Encoding once up front gives the loop a real area to decode and keeps that cost out of the
    // result.
    macros::EncodeMacroArea(list, area, true);
    for (auto _ : state) {
        // The decoded list is created and destroyed inside the loop, so its allocations count
        // towards the time.
        macros::DecodedMacroArea decoded = macros::DecodeMacroArea(area, u"Macro ");
        benchmark::DoNotOptimize(decoded.macros.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(area.size()));
    state.counters["area_bytes"] = static_cast<double>(area.size());
}
BENCHMARK(BM_DecodeMacroArea);

} // namespace
