// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/SettingsStore.h"

#include "settings/AtomicFile.h"
#include "settings/IniFile.h"
#include "settings/UserDataFolder.h"

#include <cstdio>
#include <system_error>

namespace vexlo::settings {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kStringPrefix = "sz:";

std::optional<std::string> RawValue(
    const fs::path& storeFile, std::string_view keyPath, std::string_view name)
{
    return IniFile(storeFile).Find(keyPath, name);
}

bool WriteValue(const fs::path& storeFile, const std::string& keyPath, std::string_view name,
    std::string_view stored, std::error_code& error)
{
    const IniFile file(storeFile, kSettingsFileMode);
    const bool written = file.WriteString(keyPath, name, stored);
    error = written ? std::error_code() : file.error();
    return written;
}

std::optional<uint32_t> ParseDword(std::string_view v)
{
    if (v.size() < kDwordPrefix.size() || v.substr(0, kDwordPrefix.size()) != kDwordPrefix)
        return std::nullopt;
    v.remove_prefix(kDwordPrefix.size());
    if (v.empty() || v.size() > 8)
        return std::nullopt;
    uint32_t n = 0;
    for (char c : v) {
        uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        n = (n << 4) | d;
    }
    return n;
}

int LeadingInt(std::string_view v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    return static_cast<int>(LeadingDecimal(v, 0x7FFFFFFFll));
}

} // namespace

fs::path DefaultStoreFile()
{
    return ConfigHome() / kVendorFolderName / kStoreFileName;
}

bool RegistryKey::OpenOrCreate(const fs::path& storeFile, std::string keyPath)
{
    storeFile_ = storeFile;
    keyPath_ = std::move(keyPath);
    open_ = false;
    readOnly_ = false;
    error_.clear();
    std::error_code ec;
    const fs::path folder = storeFile.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        fs::create_directories(folder, error_);
        if (!fs::is_directory(folder, ec)) {
            if (!error_)
                error_ = std::make_error_code(std::errc::not_a_directory);
            return false;
        }
    }
    if (fs::exists(storeFile, ec) && !fs::is_regular_file(storeFile, ec)) {
        error_ = std::make_error_code(
            fs::is_directory(storeFile, ec) ? std::errc::is_a_directory : std::errc::invalid_argument);
        return false;
    }
    open_ = true;
    return true;
}

void RegistryKey::OpenReadOnly(const fs::path& storeFile, std::string keyPath)
{
    storeFile_ = storeFile;
    keyPath_ = std::move(keyPath);
    open_ = true;
    readOnly_ = true;
}

std::optional<uint32_t> RegistryKey::QueryDword(std::string_view name) const
{
    if (!open_)
        return std::nullopt;
    const auto raw = RawValue(storeFile_, keyPath_, name);
    return raw ? ParseDword(*raw) : std::nullopt;
}

std::optional<std::string> RegistryKey::QueryString(std::string_view name) const
{
    if (!open_)
        return std::nullopt;
    const auto raw = RawValue(storeFile_, keyPath_, name);
    if (!raw || raw->compare(0, kStringPrefix.size(), kStringPrefix) != 0)
        return std::nullopt;
    return raw->substr(kStringPrefix.size());
}

bool RegistryKey::SetDword(std::string_view name, uint32_t value) const
{
    if (!open_ || readOnly_)
        return false;
    char buf[32];
    std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(value));
    return WriteValue(storeFile_, keyPath_, name, buf, error_);
}

bool RegistryKey::SetString(std::string_view name, std::string_view value) const
{
    if (!open_ || readOnly_)
        return false;
    const std::string stored = std::string(kStringPrefix) + std::string(value);
    return WriteValue(storeFile_, keyPath_, name, stored, error_);
}

FrameworkStore::FrameworkStore(const fs::path& storeFile, std::string_view applicationTitle)
    : storeFile_(storeFile)
    , keyPath_(std::string("Software\\") + kFrameworkCompany + "\\" + std::string(applicationTitle))
{
}

std::string FrameworkStore::SectionPath(std::string_view section) const
{
    return keyPath_ + "\\" + std::string(section);
}

RegistryKey FrameworkStore::SectionKey(std::string_view section) const
{
    RegistryKey key;
    key.OpenOrCreate(storeFile_, SectionPath(section));
    return key;
}

std::string FrameworkStore::GetProfileString(
    std::string_view section, std::string_view entry, std::string_view defaultValue) const
{
    const auto value = SectionKey(section).QueryString(entry);
    return value ? *value : std::string(defaultValue);
}

int FrameworkStore::GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const
{
    const auto value = SectionKey(section).QueryString(entry);
    return value ? LeadingInt(*value) : defaultValue;
}

bool FrameworkStore::WriteProfileString(
    std::string_view section, std::string_view entry, std::string_view value) const
{
    const RegistryKey key = SectionKey(section);
    const bool written = key.SetString(entry, value);
    error_ = key.error();
    return written;
}

bool FrameworkStore::ReplaceSection(
    std::string_view section, const std::vector<std::pair<std::string, std::string>>& entries) const
{
    const RegistryKey key = SectionKey(section);
    error_ = key.error();
    if (!key.IsOpen())
        return false;
    const std::string path = SectionPath(section);
    const IniFile file(storeFile_, kSettingsFileMode);
    const bool written = file.Update([&](IniDocument& doc) {
        for (const std::string& old : doc.KeyNames(path))
            doc.Remove(path, old);
        for (const auto& [name, value] : entries)
            if (!doc.Set(path, name, std::string(kStringPrefix) + value))
                return false;
        return true;
    });
    error_ = file.error();
    return written;
}

bool FrameworkStore::WriteProfileInt(std::string_view section, std::string_view entry, int value) const
{
    return WriteProfileString(section, entry, std::to_string(value));
}

} // namespace vexlo::settings
