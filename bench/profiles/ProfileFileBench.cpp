// SPDX-License-Identifier: GPL-3.0-or-later
// Save, validate and load of a profile file with 100 macros of 4000 events (about 3.3 MB),
// next to a plain write (temporary file, sync, rename: the same path to disk a save takes)
// and a plain read of the same number of bytes. The "ratio" counters compare each profile
// operation with the plain transfer measured in the same run; the goal is within 2x.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

#include "profiles/ProfileFile.h"

namespace {

namespace fs = std::filesystem;
using namespace vexlo::profiles;
using Clock = std::chrono::steady_clock;

// Owns a temporary folder named after the process id, so two runs at once do not overwrite each
// other's files. The benchmarks share one instance through Data().
struct Fixture {
    fs::path folder;
    fs::path profile;
    fs::path plain;
    ConfigImage config;
    std::size_t fileBytes = 0;

    Fixture()
    {
        folder = fs::temp_directory_path() / ("vexlo-bench-profiles-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        profile = folder / "big.vxl";
        plain = folder / "plain.bin";
        // Gives 100 x 4000 = 400,000 events. Names repeat every ten macros (ids 1 and 11 are both
        // "Macro 1"), while the ids stay unique.
        for (uint16_t id = 1; id <= 100; ++id) {
            vexlo::macros::MacroRecord m;
            m.name = u"Macro " + std::u16string(1, static_cast<char16_t>(u'0' + id % 10));
            m.id = id;
            m.repeatCount = 1;
            for (int e = 0; e < 4000; ++e)
                m.events.push_back(
                    { e % 1000, static_cast<uint16_t>(0x1E + e % 30), static_cast<uint16_t>(e % 2) });
            config.macros.push_back(std::move(m));
        }
        // Paths vary in length: g = 0 adds no x, g = 19 adds nineteen, and g = 20 starts again at
        // none.
        for (int g = 0; g < 64; ++g) {
            MarkProgramEntry(g);
            config.SetKeyPath(g, u"/usr/bin/program-" + std::u16string(g % 20, u'x'));
        }
        // Saving here gives the validate and load runs a file even when the save benchmark is
        // filtered out, and its size sets how much the plain transfers move.
        SaveProfileFile(config, profile);
        fileBytes = fs::file_size(profile);
    }
    ~Fixture()
    {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    void MarkProgramEntry(int g)
    {
        // Reads the entry, changes its kind and writes it back, so its other fields are kept.
        auto e = config.Entry(0, g);
        e.kind = vexlo::keys::KIND_PROGRAM;
        config.SetEntry(0, g, e);
    }
};

Fixture& Data()
{
    // Built on the first call and kept until the program exits. Each benchmark calls Data() ahead
    // of its loop, so building it is not timed.
    static Fixture fixture;
    return fixture;
}

double PlainWriteSeconds(const std::vector<uint8_t>& bytes, const fs::path& target)
{
    const auto start = Clock::now();
    // The temporary file sits beside the target, since a rename can replace a file in one step
    // only within one file system.
    const fs::path temp = target.string() + ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A short write also aborts, because a partial transfer would make the ratio meaningless.
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::fsync(fd);
    ::close(fd);
    fs::rename(temp, target);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double PlainReadSeconds(const fs::path& file, std::size_t size)
{
    const auto start = Clock::now();
    // Allocating and filling the buffer is part of the measured time.
    std::vector<uint8_t> bytes(size);
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0 || ::read(fd, bytes.data(), size) != static_cast<ssize_t>(size))
        std::abort();
    ::close(fd);
    benchmark::DoNotOptimize(bytes.data());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs op and the plain transfer alternately; reports op's time and op / plain as "ratio".
template <typename Op, typename Plain> void Compare(benchmark::State& state, Op op, Plain plain)
{
    double opSeconds = 0;
    double plainSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        op();
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        // The operation alone is reported as the iteration's time; the plain transfer that follows
        // goes into the ratio. Totals of 12 ms against 8 ms give 1.5.
        state.SetIterationTime(s);
        opSeconds += s;
        plainSeconds += plain();
    }
    state.counters["ratio"] = plainSeconds > 0 ? opSeconds / plainSeconds : 0;
    state.counters["MB"] = static_cast<double>(Data().fileBytes) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().fileBytes));
}

void BM_SaveProfileFile(benchmark::State& state)
{
    Fixture& d = Data();
    // Same size as the profile, so both sides write equally many bytes; the plain copy has its own
    // target and leaves the profile alone.
    const std::vector<uint8_t> bytes(d.fileBytes, 0x5A);
    Compare(
        state, [&] { benchmark::DoNotOptimize(SaveProfileFile(d.config, d.profile)); },
        [&] { return PlainWriteSeconds(bytes, d.plain); });
}

void BM_ValidateProfileFile(benchmark::State& state)
{
    Fixture& d = Data();
    Compare(
        state, [&] { benchmark::DoNotOptimize(ValidateProfileFile(d.profile)); },
        [&] { return PlainReadSeconds(d.profile, d.fileBytes); });
}

void BM_LoadProfileFile(benchmark::State& state)
{
    Fixture& d = Data();
    // Loading into a separate image leaves the shared one unchanged for the save benchmark.
    ConfigImage config;
    Compare(
        state,
        [&] {
            // Empties the image filled by the previous iteration; this happens inside the timed
            // operation, so its cost counts.
            config.ReleaseAll();
            benchmark::DoNotOptimize(LoadProfileFile(config, d.profile));
        },
        [&] { return PlainReadSeconds(d.profile, d.fileBytes); });
}

// Manual time makes the library use the values from SetIterationTime; otherwise the reported time
// would include the plain transfer.
BENCHMARK(BM_SaveProfileFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValidateProfileFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProfileFile)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
