// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace vexlo::settings::test {

// A fresh folder under the system temporary folder, removed with its contents at the end.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes over the six X's in place, so it needs a string that can be changed. If
        // it fails, path_ stays empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "vexlo-settings-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data()))
            path_ = made;
    }
    ~TempDir()
    {
        std::error_code ec;
        // A test may have taken rights from the folder, and without them its contents could not be
        // removed. The error code keeps the destructor from throwing.
        std::filesystem::permissions(
            path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    // Two copies would both remove the same folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes)
{
    // Binary mode leaves CR and LF as given. The parent folder must exist already.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& file)
{
    // A file that cannot be opened reads as empty text.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace vexlo::settings::test
