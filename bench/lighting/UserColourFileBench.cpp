// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the colour entries of every key of a user mode to its colour file, as a base-colour
// change does: argument 0 rewrites the file once per key, 1 once for all keys. Each rewrite
// syncs the file to disk, so the figure depends on the disk under the temporary folder.
#include <benchmark/benchmark.h>

#include "lighting/UserColourFile.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace vexlo;

void BM_WriteEveryKeyOfAMode(benchmark::State& state)
{
    const std::filesystem::path folder
        = std::filesystem::temp_directory_path() / ("vexlo-bench-colours-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const lighting::UserColourFile file(folder / "UserDengColor_0.userd");
    std::vector<lighting::UserColourFile::KeyWrite> keys;
    for (const lighting::KeyButton& button :
        lighting::KeyButtons().first(lighting::UserColourFile::kModeKeys))
        keys.push_back({ button.slot, lighting::MakeColour(0, 0, 255), true });

    for (auto _ : state) {
        bool ok = true;
        if (state.range(0) == 0) {
            for (const auto& key : keys)
                ok = file.WriteKey(0, key.slot, key.colour, key.marked) && ok;
        } else {
            ok = file.WriteKeys(0, keys);
        }
        if (!ok)
            state.SkipWithError("write failed");
    }
    state.counters["keys"] = double(keys.size());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteEveryKeyOfAMode)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(1);

} // namespace
