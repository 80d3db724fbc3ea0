#pragma once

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
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file for `target`. Returns false (and sets error()) when the
    // folder is missing or not writable.
    bool Open(const std::filesystem::path& target);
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

// Writes `bytes` to `target` through an AtomicFile. Returns true when the target now holds
// exactly these bytes; false leaves the target untouched. `error` receives the cause.
bool WriteFileAtomically(
    const std::filesystem::path& target, std::span<const uint8_t> bytes, std::error_code* error = nullptr);
bool WriteFileAtomically(
    const std::filesystem::path& target, std::string_view text, std::error_code* error = nullptr);

// Reads a whole file. Returns false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& file, std::string& contents);

} // namespace vexlo::settings
