#include "settings/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vexlo::settings {

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> tempCounter { 0 };

std::string TempSuffix()
{
    const auto ticks
        = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    char buf[64];
    std::snprintf(buf, sizeof buf, ".%d.%u.%llx.tmp", static_cast<int>(getpid()), tempCounter.fetch_add(1),
        ticks & 0xFFFFFFull);
    return buf;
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
    if (target_.filename().empty())
        return Fail(EISDIR);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path temp = target_;
        temp.replace_filename("." + target_.filename().string() + TempSuffix());
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = std::move(temp);
            // Keep the permissions of the file being replaced.
            struct stat st { };
            if (::stat(target_.c_str(), &st) == 0)
                (void)::fchmod(fd_, st.st_mode & 07777);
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

bool WriteFileAtomically(const fs::path& target, std::string_view text, std::error_code* error)
{
    return WriteFileAtomically(
        target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error);
}

bool ReadWholeFile(const fs::path& file, std::string& contents)
{
    contents.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::error_code ec;
    if (fs::is_directory(file, ec))
        return false;
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0)
        contents.append(buf, static_cast<size_t>(in.gcount()));
    return !in.bad();
}

} // namespace vexlo::settings
