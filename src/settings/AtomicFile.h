// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace vexlo::settings {

// Replaces a file only once its new contents are completely on disk: the bytes go to a
// temporary file in the target's folder, are flushed and synced, and the temporary file is
// renamed over the target by Commit(). Until then, and whenever anything fails, the target
// keeps its previous contents byte for byte. A symbolic link as target is written through.
// Not copyable; the destructor removes an uncommitted temporary file.
// The temporary file is "<kTempFilePrefix><target's name>.<pid>.<n>.<stamp>" in the target's
// folder. A writer killed before Commit leaves it behind; Open removes such leftovers of the
// same target that are older than kLeftoverAge and whose process is gone.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file for `target`. Returns false (and sets error()) when the
    // folder is missing or not writable. The new file keeps the replaced file's permissions
    // when they let its owner read it; otherwise (a broken mode such as 0200, or no file yet)
    // it gets `usualMode` (0644 for data, 0600 for settings; the umask applies to a new file).
    bool Open(const std::filesystem::path& target);
    bool Open(const std::filesystem::path& target, unsigned usualMode);
    // Appends bytes. Returns false on a write error (disk full, file size limit); after a
    // failure every further Write and Commit fails too.
    bool Write(std::span<const uint8_t> bytes);
    bool Write(std::string_view text);
    // Flushes, syncs, and renames over the target. Returns true only when all of it worked.
    bool Commit();
    // Drops the temporary file; the target is left as it was.
    void Discard();

    const std::error_code& error() const { return error_; }
    bool is_open() const { return fd_ >= 0; }

private:
    bool Fail(int err);

    int fd_ = -1;
    bool failed_ = false;
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::error_code error_;
};

inline constexpr const char* kTempFilePrefix = ".vexlo-part.";
inline constexpr std::chrono::seconds kLeftoverAge { 60 };
inline constexpr unsigned kDataFileMode = 0644;
inline constexpr unsigned kSettingsFileMode = 0600;

// Removes the temporary files of killed writers of `target` (see AtomicFile): older than
// kLeftoverAge and written by a process that no longer runs. Returns how many were removed.
// Open calls it; never blocks beyond one listing of the folder.
int RemoveLeftoverTempFiles(const std::filesystem::path& target);

// Writes `bytes` to `target` through an AtomicFile. Returns true when the target now holds
// exactly these bytes; false leaves the target untouched. `error` receives the cause.
bool WriteFileAtomically(
    const std::filesystem::path& target, std::span<const uint8_t> bytes, std::error_code* error = nullptr);
bool WriteFileAtomically(
    const std::filesystem::path& target, std::string_view text, std::error_code* error = nullptr);
// The same with the file's usual mode (see AtomicFile::Open).
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view text, unsigned usualMode,
    std::error_code* error = nullptr);

// Reads a whole file. Returns false when it cannot be opened or read; `error` (optional)
// then receives the cause (EISDIR for a folder).
bool ReadWholeFile(
    const std::filesystem::path& file, std::string& contents, std::error_code* error = nullptr);

} // namespace vexlo::settings
