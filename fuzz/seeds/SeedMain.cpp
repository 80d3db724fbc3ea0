// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_seeds CORPUS_FOLDER [DATA_FOLDER]: writes the seed corpora of every fuzz target but
// the focus input's, whose seeds are written by hand. Run it after a format changes, from the
// source folder: build/fuzz/seeds/fuzz_seeds fuzz/corpus data
#include "SeedWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace vexlo::fuzz {

void SeedWriter::Put(std::string_view target, std::string_view name, std::span<const uint8_t> bytes)
{
    const std::filesystem::path folder = corpus_ / target;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
        failed_ = true;
    }
}

void SeedWriter::Put(std::string_view target, std::string_view name, std::string_view text)
{
    Put(target, name, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

std::vector<uint8_t> Prefixed(std::vector<uint8_t> front, std::span<const uint8_t> bytes)
{
    front.insert(front.end(), bytes.begin(), bytes.end());
    return front;
}

} // namespace vexlo::fuzz

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fuzz_seeds CORPUS_FOLDER [DATA_FOLDER]\n");
        return 2;
    }
    vexlo::fuzz::SeedWriter out(argv[1], argc > 2 ? argv[2] : "data");
    vexlo::fuzz::WriteDeviceSeeds(out);
    vexlo::fuzz::WriteSimSeeds(out);
    vexlo::fuzz::WriteImageSeeds(out);
    vexlo::fuzz::WriteTextSeeds(out);
    return out.Failed() ? 1 : 0;
}
