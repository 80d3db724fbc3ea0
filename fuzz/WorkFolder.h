// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A folder of the fuzzing process's own for targets that read files, on /dev/shm where it
// exists; removed when the program ends.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace vexlo::fuzz {

class WorkFolder {
public:
    explicit WorkFolder(std::string_view name)
    {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
            ? std::filesystem::path("/dev/shm")
            : std::filesystem::temp_directory_path();
        folder_ = base / (std::string(name) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_, ec);
    }
    ~WorkFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::filesystem::path& Path() const { return folder_; }

private:
    std::filesystem::path folder_;
};

} // namespace vexlo::fuzz
