// SPDX-License-Identifier: GPL-3.0-or-later

#include "profiles/ProfileFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/AtomicFile.h"
#include "settings/TextKeys.h"

namespace vexlo::profiles {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMaxValidatedFileSize = uint64_t { 1 } << 32;

// A file opened for reading; closed when it goes out of scope.
class InputFile {
public:
    explicit InputFile(const fs::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK))
    {
    }
    ~InputFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool is_open() const { return fd_ >= 0; }

    // Size in bytes of a regular file; false for anything else.
    bool RegularFileSize(uint64_t& size) const
    {
        struct stat st { };
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        size = static_cast<uint64_t>(st.st_size);
        return true;
    }

    // Reads up to out.size() bytes; returns how many were read before end of file or an error.
    std::size_t Read(std::span<uint8_t> out)
    {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::read(fd_, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

private:
    int fd_;
};

// A buffer of size bytes whose contents are not set; owner keeps it alive.
std::span<uint8_t> Uninitialised(std::size_t size, std::unique_ptr<uint8_t[]>& owner)
{
    owner = std::make_unique_for_overwrite<uint8_t[]>(size);
    return { owner.get(), size };
}

// The text that starts at offset in the pool: up to its terminator, the pool's end or
// kMaxKeyTextChars characters. An offset at or beyond the end gives an empty text.
std::u16string PoolText(std::span<const uint8_t> pool, std::size_t offset)
{
    std::u16string text;
    for (std::size_t p = offset; p + 1 < pool.size() && text.size() < kMaxKeyTextChars; p += 2) {
        const auto c = static_cast<char16_t>(ReadU16(pool, p));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// Fills the pool from the slots, walking the global entry numbers, and points each entry
// that got its text at it.
void FillTextPool(ConfigImage& config, std::span<uint8_t> pool)
{
    std::size_t offset = 0;
    for (int i = 0; i < kTotalEntries; ++i) {
        const KeyPathSlot& slot = config.keyPaths[static_cast<std::size_t>(i)];
        const std::size_t entry = EntryOffset(i);
        if (slot.empty() || !CarriesText(ReadU16(config.image, entry + kEntryKind)))
            continue;
        if (offset + slot.length > pool.size())
            continue;
        const std::size_t room = slot.length >= 2 ? (slot.length - 2) / 2 : 0;
        const std::size_t chars = std::min<std::size_t>(slot.text.size(), room);
        for (std::size_t c = 0; c < chars; ++c)
            WriteU16(pool, offset + 2 * c, static_cast<uint16_t>(slot.text[c]));
        WriteU32(config.image, entry + kEntryValue, static_cast<uint32_t>(offset));
        offset += slot.length;
    }
}

// Stores the text of every text-carrying entry. Returns false when memory ran out; the slot
// that could not be filled stays empty and the walk stops there. Only a damaged file points
// many entries at one long text; cutting every text at kMaxKeyTextChars keeps all of them
// together near 1 MB however the entries point.
bool LoadTexts(ConfigImage& config, std::span<const uint8_t> pool)
{
    config.keyPathBytes = 0;
    for (int i = 0; i < kTotalEntries; ++i) {
        const std::size_t entry = EntryOffset(i);
        if (!CarriesText(ReadU16(config.image, entry + kEntryKind)))
            continue;
        const std::size_t offset = ReadU32(config.image, entry + kEntryValue) & ~std::size_t { 1 };
        KeyPathSlot& slot = config.keyPaths[static_cast<std::size_t>(i)];
        try {
            slot.text = PoolText(pool, offset);
        } catch (const std::bad_alloc&) {
            slot = KeyPathSlot {};
            return false;
        }
        slot.length = static_cast<uint32_t>(slot.text.size() * 2 + 2);
        config.keyPathBytes += slot.length;
    }
    return true;
}

} // namespace

int CreateEmptyProfile(const fs::path& target)
{
    std::array<uint8_t, kImageBlockSize> block {};
    BuildEmptyImage(block);
    settings::AtomicFile file;
    if (!file.Open(target) || !file.Write(block))
        return 0;
    return file.Commit() ? 1 : 0;
}

int CreateEmptyProfile(ConfigImage& config)
{
    std::lock_guard lock(config.CfgLock);
    try {
        std::vector<uint8_t> block(kImageBlockSize);
        BuildEmptyImage(block);
        config.image = std::move(block);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int SaveProfileFile(ConfigImage& config, const fs::path& path, std::error_code* error)
{
    const auto fail = [error](std::error_code cause) {
        if (error)
            *error = cause ? cause : std::make_error_code(std::errc::io_error);
        return 0;
    };
    std::lock_guard lock(config.CfgLock);
    if (!config.hasImage() || config.macros.size() > UINT16_MAX)
        return fail(std::make_error_code(std::errc::invalid_argument));
    settings::AtomicFile file;
    if (!file.Open(path))
        return fail(file.error());
    if (!BuildProfileHeader(config.image, config.macroCount(), config.keyPathBytes))
        return fail(std::make_error_code(std::errc::invalid_argument));
    try {
        std::unique_ptr<uint8_t[]> recordBuffer;
        std::vector<uint8_t> pool(config.keyPathBytes);
        FillTextPool(config, pool);
        // Every byte of a record is written, so the buffer starts uninitialised.
        const std::span<uint8_t> records
            = Uninitialised(config.macros.size() * kMacroRecordBytes, recordBuffer);
        for (std::size_t m = 0; m < config.macros.size(); ++m)
            macros::WriteMacroRecord(
                config.macros[m], records.subspan(m * kMacroRecordBytes).first<kMacroRecordBytes>());
        if (!file.Write(config.image) || !file.Write(records) || !file.Write(pool))
            return fail(file.error());
    } catch (const std::bad_alloc&) {
        return fail(std::make_error_code(std::errc::not_enough_memory));
    }
    if (!file.Commit())
        return fail(file.error());
    if (error)
        error->clear();
    return 1;
}

int SaveProfileCache(ConfigImage& config, const fs::path& cachePath, std::error_code* error)
{
    std::error_code ec;
    if (!fs::exists(cachePath, ec)) {
        if (error)
            *error = std::make_error_code(std::errc::no_such_file_or_directory);
        return 0;
    }
    return SaveProfileFile(config, cachePath, error);
}

int LoadProfileFile(ConfigImage& config, const fs::path& path)
{
    std::lock_guard lock(config.CfgLock);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return 0;
    InputFile in(path);
    uint64_t fileSize = 0;
    if (!in.is_open() || !in.RegularFileSize(fileSize))
        return 0;
    // The caller has released the image; releasing again keeps the texts' total exact even
    // when it has not.
    config.ReleaseTexts();
    config.ReleaseMacros();
    try {
        std::vector<uint8_t> block(kImageBlockSize);
        if (in.Read(block) != block.size()) {
            CreateEmptyProfile(config);
            return 0;
        }
        config.image = std::move(block);

        // Never allocate more than the file can hold: a header may declare anything.
        uint64_t remaining = fileSize > kImageBlockSize ? fileSize - kImageBlockSize : 0;
        const uint64_t declaredMacros = ReadU16(config.image, kHdrMacroCount);
        const uint64_t macrosPresent = std::min(declaredMacros, remaining / kMacroRecordBytes);
        // Only the records read whole are parsed, so the buffer starts uninitialised.
        std::unique_ptr<uint8_t[]> recordBuffer;
        const std::span<uint8_t> records
            = Uninitialised(static_cast<std::size_t>(macrosPresent * kMacroRecordBytes), recordBuffer);
        const std::size_t recordsRead = in.Read(records) / kMacroRecordBytes;
        config.macros.reserve(recordsRead);
        for (std::size_t m = 0; m < recordsRead; ++m)
            config.macros.push_back(
                macros::ReadMacroRecord(records.subspan(m * kMacroRecordBytes).first<kMacroRecordBytes>()));
        if (recordsRead < declaredMacros)
            return 0;
        recordBuffer.reset();

        remaining -= recordsRead * kMacroRecordBytes;
        const uint64_t declaredPool = ReadU32(config.image, kHdrPoolSize);
        std::vector<uint8_t> pool(static_cast<std::size_t>(std::min(declaredPool, remaining)));
        pool.resize(in.Read(pool));
        const bool textsComplete = LoadTexts(config, pool);
        return textsComplete && pool.size() == declaredPool ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int ValidateProfileFile(const fs::path& path, const FormatErrorMessage& showMessage)
{
    std::error_code ec;
    if (!fs::exists(path, ec))
        return 0;
    InputFile in(path);
    if (!in.is_open())
        return kValidateCannotOpen;
    uint64_t size = 0;
    if (!in.RegularFileSize(size) || size < kImageBlockSize || size >= kMaxValidatedFileSize)
        return 0;
    std::vector<uint8_t> contents;
    try {
        contents.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return kValidateOutOfMemory;
    }
    if (in.Read(contents) < kImageBlockSize)
        return 0;
    if (ProfileHeaderValid(contents))
        return 1;
    if (showMessage)
        showMessage(settings::textkey::PROFILE_FORMAT_ERROR, path);
    return 0;
}

} // namespace vexlo::profiles
