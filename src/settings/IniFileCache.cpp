// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/IniFileCache.h"

#include "settings/AtomicFile.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>

namespace vexlo::settings {

namespace {

// The index key of a section and key: both trimmed and without case, as IniDocument compares.
std::string IndexKey(std::string_view section, std::string_view key)
{
    const auto trim = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
            s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
            s.remove_suffix(1);
        return s;
    };
    section = trim(section);
    key = trim(key);
    std::string index;
    index.reserve(section.size() + key.size() + 1);
    for (char c : section)
        index += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    index += '\n'; // never part of a name
    for (char c : key)
        index += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return index;
}

// Whether the file's last change lies settleTime or more in the past: a later change then
// carries a later time stamp.
bool Settled(const struct stat& st, std::chrono::milliseconds settleTime)
{
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const auto at = [](const timespec& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto changed = std::max(at(st.st_mtim), at(st.st_ctim));
    return at(now) - changed >= settleTime;
}

} // namespace

KeptIniFile::KeptIniFile(std::string bytes)
    : bytes_(std::move(bytes))
{
    IniDocument::Parse(bytes_).ForEachValue(
        [this](std::string_view section, std::string_view key, std::string_view value) {
            values_.emplace_back(IndexKey(section, key), value);
        });
    // The first value of a name wins, as in IniDocument::Find.
    std::stable_sort(
        values_.begin(), values_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    values_.erase(std::unique(values_.begin(), values_.end(),
                      [](const auto& a, const auto& b) { return a.first == b.first; }),
        values_.end());
    values_.shrink_to_fit();
}

std::optional<std::string> KeptIniFile::Find(std::string_view section, std::string_view key) const
{
    const std::string wanted = IndexKey(section, key);
    const auto found = std::lower_bound(values_.begin(), values_.end(), wanted,
        [](const auto& entry, const std::string& k) { return entry.first < k; });
    if (found == values_.end() || found->first != wanted)
        return std::nullopt;
    return found->second;
}

std::shared_ptr<const KeptIniFile> IniFileCache::Get(const std::filesystem::path& file)
{
    struct stat st { };
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    const Identity identity { static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
        static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
        static_cast<int64_t>(st.st_mtim.tv_nsec), static_cast<int64_t>(st.st_ctim.tv_sec),
        static_cast<int64_t>(st.st_ctim.tv_nsec) };
    {
        const std::lock_guard lock(mutex_);
        const auto found = entries_.find(file.native());
        if (found != entries_.end() && found->second.settled && found->second.identity == identity)
            return found->second.kept;
    }
    // Read outside the lock: other files' lookups do not wait for this one. The identity was
    // taken before the read, so a change during the read shows as a new identity next time.
    std::string bytes;
    if (!ReadWholeFile(file, bytes))
        return nullptr;
    auto kept = std::make_shared<const KeptIniFile>(std::move(bytes));
    const std::lock_guard lock(mutex_);
    ++reads_;
    entries_[file.native()] = Entry { identity, kept, Settled(st, settleTime_) };
    return kept;
}

void IniFileCache::Forget(const std::filesystem::path& file)
{
    const std::lock_guard lock(mutex_);
    entries_.erase(file.native());
}

uint64_t IniFileCache::Reads() const
{
    const std::lock_guard lock(mutex_);
    return reads_;
}

IniFileCache& IniFileCache::Shared()
{
    static IniFileCache cache;
    return cache;
}

} // namespace vexlo::settings
