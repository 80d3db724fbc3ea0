// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/AtomicFile.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vexlo::settings {

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> tempCounter { 0 };

std::string TempName(const std::string& targetName)
{
    const auto ticks
        = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char buf[64];
    std::snprintf(buf, sizeof buf, ".%d.%u.%llx", static_cast<int>(getpid()), tempCounter.fetch_add(1),
        ticks & 0xFFFFFFull);
    return kTempFilePrefix + targetName + buf;
}

// Digits (hex: hexadecimal digits) up to `end` (or the end of the text); advances past them.
bool SkipNumber(std::string_view& text, bool hex, char end)
{
    size_t n = 0;
    while (n < text.size()
        && (hex ? std::isxdigit(static_cast<unsigned char>(text[n]))
                : std::isdigit(static_cast<unsigned char>(text[n]))))
        ++n;
    if (n == 0 || n > 20)
        return false;
    text.remove_prefix(n);
    if (end == '\0')
        return text.empty();
    if (text.empty() || text.front() != end)
        return false;
    text.remove_prefix(1);
    return true;
}

// The writer's pid when `entry` is a temporary file of `targetName`: this program's name
// (prefix, name, ".<pid>.<n>.<hex>") or that of earlier versions (".<name>.<pid>.<n>.<hex>.tmp").
std::optional<pid_t> LeftoverWriter(std::string_view entry, const std::string& targetName)
{
    std::string_view rest;
    const std::string current = kTempFilePrefix + targetName + ".";
    const std::string earlier = "." + targetName + ".";
    if (entry.substr(0, current.size()) == current) {
        rest = entry.substr(current.size());
    } else if (entry.substr(0, earlier.size()) == earlier && entry.size() > earlier.size() + 4
        && entry.substr(entry.size() - 4) == ".tmp") {
        rest = entry.substr(earlier.size(), entry.size() - earlier.size() - 4);
    } else {
        return std::nullopt;
    }
    const std::string_view pidText = rest.substr(0, rest.find('.'));
    if (!SkipNumber(rest, false, '.') || !SkipNumber(rest, false, '.') || !SkipNumber(rest, true, '\0'))
        return std::nullopt;
    long long pid = 0;
    for (char c : pidText)
        pid = pid * 10 + (c - '0');
    if (pid <= 0 || pid > INT32_MAX)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool ProcessGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

bool WriteAll(int fd, const uint8_t* data, size_t size, int& err)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            err = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

int RemoveLeftoverTempFiles(const fs::path& target)
{
    const std::string name = target.filename().string();
    if (name.empty())
        return 0;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return 0;
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    for (const fs::directory_entry& entry : it) {
        const std::optional<pid_t> writer = LeftoverWriter(entry.path().filename().string(), name);
        if (!writer || !entry.is_regular_file(ec) || entry.is_symlink(ec))
            continue;
        const auto written = entry.last_write_time(ec);
        if (ec || now - written < kLeftoverAge || !ProcessGone(*writer))
            continue;
        if (fs::remove(entry.path(), ec))
            ++removed;
    }
    return removed;
}

AtomicFile::~AtomicFile()
{
    Discard();
}

bool AtomicFile::Fail(int err)
{
    failed_ = true;
    error_ = std::error_code(err, std::generic_category());
    return false;
}

bool AtomicFile::Open(const fs::path& target)
{
    return Open(target, kDataFileMode);
}

bool AtomicFile::Open(const fs::path& target, unsigned usualMode)
{
    Discard();
    failed_ = false;
    error_.clear();
    target_ = target;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec)
            target_ = resolved;
    }
    if (target_.filename().empty() || fs::is_directory(target_, ec))
        return Fail(EISDIR);
    RemoveLeftoverTempFiles(target_);
    struct stat old { };
    const bool replacing = ::stat(target_.c_str(), &old) == 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path temp = target_;
        temp.replace_filename(TempName(target_.filename().string()));
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, usualMode & 0777);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = std::move(temp);
            // The replaced file's permissions stay, unless they keep its owner from reading it.
            if (replacing && (old.st_mode & S_IRUSR) != 0)
                (void)::fchmod(fd_, old.st_mode & 07777);
            else if (replacing)
                (void)::fchmod(fd_, usualMode & 0777);
            return true;
        }
        if (errno != EEXIST)
            return Fail(errno);
    }
    return Fail(EEXIST);
}

bool AtomicFile::Write(std::span<const uint8_t> bytes)
{
    if (fd_ < 0 || failed_)
        return false;
    int err = 0;
    if (!WriteAll(fd_, bytes.data(), bytes.size(), err))
        return Fail(err);
    return true;
}

bool AtomicFile::Write(std::string_view text)
{
    return Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool AtomicFile::Commit()
{
    if (fd_ < 0 || failed_) {
        Discard();
        return false;
    }
    if (::fsync(fd_) != 0) {
        const int err = errno;
        Discard();
        return Fail(err);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        temp_.clear();
        return Fail(err);
    }
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        temp_.clear();
        return Fail(err);
    }
    temp_.clear();
    // Make the rename itself durable; a failure here does not undo the new contents.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    const int dirfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        (void)::fsync(dirfd);
        ::close(dirfd);
    }
    return true;
}

void AtomicFile::Discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

bool WriteFileAtomically(const fs::path& target, std::span<const uint8_t> bytes, std::error_code* error)
{
    AtomicFile file;
    const bool ok = file.Open(target) && file.Write(bytes) && file.Commit();
    if (error)
        *error = file.error();
    return ok;
}

bool WriteFileAtomically(
    const fs::path& target, std::string_view text, unsigned usualMode, std::error_code* error)
{
    AtomicFile file;
    const bool ok = file.Open(target, usualMode) && file.Write(text) && file.Commit();
    if (error)
        *error = file.error();
    return ok;
}

bool WriteFileAtomically(const fs::path& target, std::string_view text, std::error_code* error)
{
    return WriteFileAtomically(
        target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

bool ReadWholeFile(const fs::path& file, std::string& contents, std::error_code* error)
{
    contents.clear();
    const auto fail = [error](int err) {
        if (error)
            *error = std::error_code(err, std::generic_category());
        return false;
    };
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat st { };
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(EISDIR);
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            contents.clear();
            return fail(err);
        }
        if (n == 0)
            break;
        contents.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (error)
        error->clear();
    return true;
}

} // namespace vexlo::settings
