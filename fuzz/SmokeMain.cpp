// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a fuzz target without libFuzzer: every file named on the command line and every file
// in each folder named (a target's seed corpus), then a fixed series of pseudo-random inputs
// (same series every run), so the ordinary test run exercises the parser on hostile bytes.
// A folder that is missing or holds no file fails the run, as do crashes and sanitizer
// reports.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

void RunFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

// The files of a folder in name order; empty when it is missing or holds none.
std::vector<fs::path> FilesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const fs::path path = argv[i];
        std::error_code ec;
        if (!fs::is_directory(path, ec)) {
            RunFile(path);
            continue;
        }
        const std::vector<fs::path> files = FilesIn(path);
        if (files.empty()) {
            std::fprintf(stderr, "no seed inputs in %s\n", path.c_str());
            return 1;
        }
        for (const fs::path& file : files)
            RunFile(file);
        std::printf("%zu seeds from %s\n", files.size(), path.c_str());
    }
    std::mt19937 rng(12345);
    std::vector<uint8_t> buf;
    for (int run = 0; run < 2000; ++run) {
        const size_t size = (run < 1000) ? rng() % 256 : rng() % 70000;
        buf.resize(size);
        // Mostly small bytes so lengths and counts look plausible and reach deeper code.
        for (auto& b : buf)
            b = (rng() % 4 == 0) ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(rng() % 8);
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    return 0;
}
