// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "settings/IniFile.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vexlo::settings {

// A read INI file: its values indexed by section and key (names without case) for lookups,
// and its bytes for the rare caller that wants the whole document.
class KeptIniFile {
public:
    explicit KeptIniFile(std::string bytes);
    // The whole file parsed anew.
    IniDocument document() const { return IniDocument::Parse(bytes_); }
    // What IniDocument::Find gives, from the index.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;

private:
    std::string bytes_;
    // (section + '\n' + key in lower case, value), sorted by the first; one entry per name.
    std::vector<std::pair<std::string, std::string>> values_;
};

// INI files parsed once and kept, so that a lookup costs a stat(2) and a table look-up
// instead of an open, a read and a parse. Every lookup compares the file's identity (device,
// inode, size, modification and change times to the nanosecond) with that of the copy kept and reads the
// file again when it differs: a file replaced by another program (an atomic rename gives a
// new inode) or edited in place is seen at the next lookup. A file changed less than
// kSettleTime (or the time given) before it was read is read again at every lookup until it is older: the
// system stamps files with a clock that advances in steps of a few milliseconds, so a
// second in-place change of the same size within one step would keep the same identity.
// Thread-safe.
class IniFileCache {
public:
    static constexpr std::chrono::milliseconds kSettleTime { 100 };

    explicit IniFileCache(std::chrono::milliseconds settleTime = kSettleTime)
        : settleTime_(settleTime)
    {
    }

    // The file as it is now; null when it is missing or cannot be read. Blocks for at most
    // one read of the file.
    std::shared_ptr<const KeptIniFile> Get(const std::filesystem::path& file);
    // Drops the copy of a file this process has just written, so the next lookup reads it.
    void Forget(const std::filesystem::path& file);
    // How many times a file was read and parsed since this cache was made.
    uint64_t Reads() const;

    // The cache every IniFile of this process reads through.
    static IniFileCache& Shared();

private:
    struct Identity {
        uint64_t device = 0;
        uint64_t inode = 0;
        int64_t size = 0;
        int64_t modifiedSeconds = 0;
        int64_t modifiedNanoseconds = 0;
        int64_t changedSeconds = 0; // the inode's change: a rename or a new mode shows here too
        int64_t changedNanoseconds = 0;
        bool operator==(const Identity&) const = default;
    };
    struct Entry {
        Identity identity;
        std::shared_ptr<const KeptIniFile> kept;
        bool settled = false; // changed long enough before the read to trust its identity
    };

    const std::chrono::milliseconds settleTime_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    uint64_t reads_ = 0;
};

} // namespace vexlo::settings
