// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexlo::settings {

// The INI file class the dialog base reads section "SCREEN" with: one file path; a read
// gives a copy of the value (read with a 2048-character buffer, so at most 2047 characters)
// or nothing when the value is empty or missing; a write writes one value.
class CIniFile {
public:
    static constexpr size_t kValueBufferChars = 2048;

    CIniFile() = default;
    explicit CIniFile(std::filesystem::path file)
        : file_(std::move(file))
    {
    }

    void SetPath(std::filesystem::path file) { file_ = std::move(file); }
    const std::filesystem::path& path() const { return file_; }

    std::optional<std::string> Read(std::string_view section, std::string_view key) const;
    // Returns false when the file cannot be written (it then keeps its previous contents).
    bool Write(std::string_view section, std::string_view key, std::string_view value) const;

private:
    std::filesystem::path file_;
};

} // namespace vexlo::settings
