// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/<name>) from the
// program's own encoders, the simulated keyboard and the data files.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo::fuzz {

class SeedWriter {
public:
    SeedWriter(std::filesystem::path corpus, std::filesystem::path data)
        : corpus_(std::move(corpus))
        , data_(std::move(data))
    {
    }
    // The folder of the program's data files (languages, skins).
    const std::filesystem::path& Data() const { return data_; }
    void Put(std::string_view target, std::string_view name, std::span<const uint8_t> bytes);
    void Put(std::string_view target, std::string_view name, std::string_view text);
    bool Failed() const { return failed_; }

private:
    std::filesystem::path corpus_;
    std::filesystem::path data_;
    bool failed_ = false;
};

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path);
// bytes with `front` put before them.
std::vector<uint8_t> Prefixed(std::vector<uint8_t> front, std::span<const uint8_t> bytes);

void WriteDeviceSeeds(SeedWriter& out); // descriptors, keyboard replies and events, sysfs texts
void WriteSimSeeds(SeedWriter& out); // the simulator's requests, state files and control lines
void WriteImageSeeds(SeedWriter& out); // macro areas, key maps, profile files and documents
void WriteTextSeeds(SeedWriter& out); // INI and skin files, language texts, command lines, messages

} // namespace vexlo::fuzz
