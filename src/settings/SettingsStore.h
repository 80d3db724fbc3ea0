// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace vexlo::settings {

// The per-user store that stands in for the registry: one INI file
// ($XDG_CONFIG_HOME/Taviro/registry.ini) with one section per key path
// ("Software\Taviro"). Values keep their type: "dword:0000040c" or "sz:text".
inline constexpr const char* kStoreFileName = "registry.ini";
inline constexpr const char* kProgramKeyPath = "Software\\Taviro";
inline constexpr const char* kLanguageIdValue = "dwLanguageId";
inline constexpr const char* kFrameworkCompany = "Vexlo_Ombrix";
inline constexpr const char* kProfilesSection = "PROFILES";

// $XDG_CONFIG_HOME/Taviro/registry.ini
std::filesystem::path DefaultStoreFile();

// An open key of the store. A key that could not be opened or created (its folder cannot
// be made) reads nothing and writes nothing.
class RegistryKey {
public:
    RegistryKey() = default;

    // Opens the key, creating the store's folder when missing. Returns false when it cannot.
    bool OpenOrCreate(const std::filesystem::path& storeFile, std::string keyPath);
    // Opens the key for reading only: nothing is created, every write returns false. For a
    // program that must leave the store as it is (a read-only command).
    void OpenReadOnly(const std::filesystem::path& storeFile, std::string keyPath);
    bool IsOpen() const { return open_; }
    const std::filesystem::path& storeFile() const { return storeFile_; }
    const std::string& keyPath() const { return keyPath_; }

    // The value when it exists and is a DWORD; nullopt when missing or of another type.
    std::optional<uint32_t> QueryDword(std::string_view name) const;
    // The value when it exists and is a string; nullopt when missing or of another type.
    std::optional<std::string> QueryString(std::string_view name) const;
    // Write a typed value. Return false when the key is not open or the write failed (the
    // store file then keeps its previous contents).
    bool SetDword(std::string_view name, uint32_t value) const;
    bool SetString(std::string_view name, std::string_view value) const;
    // The cause of the last failed open or write (EISDIR: a folder in place of the file).
    const std::error_code& error() const { return error_; }

private:
    std::filesystem::path storeFile_;
    std::string keyPath_;
    bool open_ = false;
    bool readOnly_ = false;
    mutable std::error_code error_;
};

// The dialog framework's per-user settings: key Software\Vexlo_Ombrix\<application title>,
// one sub-key per section, every value a string.
class FrameworkStore {
public:
    FrameworkStore(const std::filesystem::path& storeFile, std::string_view applicationTitle);

    // The entry's text, or `defaultValue` when it is missing or unreadable.
    std::string GetProfileString(
        std::string_view section, std::string_view entry, std::string_view defaultValue = {}) const;
    // Leading decimal number of the entry's text; `defaultValue` when it is missing.
    int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const;
    // Return false when the store cannot be written.
    bool WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) const;
    bool WriteProfileInt(std::string_view section, std::string_view entry, int value) const;
    // Makes `entries` the section's only entries, in one atomic write of the store file.
    // Returns false, changing nothing, when the store cannot be written or a name is refused.
    bool ReplaceSection(
        std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries) const;
    // The cause of the last failed write (see RegistryKey::error()).
    const std::error_code& error() const { return error_; }

    // Where a section's entries are kept: the store file and the INI section name in it.
    const std::filesystem::path& StoreFile() const { return storeFile_; }
    std::string SectionPath(std::string_view section) const;

private:
    RegistryKey SectionKey(std::string_view section) const;

    std::filesystem::path storeFile_;
    std::string keyPath_;
    mutable std::error_code error_;
};

} // namespace vexlo::settings
