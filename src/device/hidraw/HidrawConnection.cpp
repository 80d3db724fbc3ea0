// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/hidraw/HidrawConnection.h"

#include "device/Deadline.h"
#include "device/hidraw/LockHolder.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

namespace vexlo::device::hidraw {

namespace {

constexpr std::size_t kScratchBytes = 16384;
constexpr std::chrono::microseconds kFirstLockPause(100);
constexpr std::chrono::microseconds kLongestLockPause(4000);

} // namespace

std::unique_ptr<HidrawConnection> HidrawConnection::Create(Setup setup)
{
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake || !setup.fd)
        return nullptr;
    return std::unique_ptr<HidrawConnection>(new HidrawConnection(std::move(setup), std::move(wake)));
}

HidrawConnection::HidrawConnection(Setup setup, UniqueFd wake)
    : setup_(std::move(setup))
    , wake_(std::move(wake))
{
}

HidrawConnection::~HidrawConnection()
{
    Close();
}

bool HidrawConnection::Enter(bool allowed) const
{
    std::lock_guard lock(mutex_);
    if (closed_ || !allowed)
        return false;
    ++busy_;
    return true;
}

void HidrawConnection::Leave() const
{
    std::lock_guard lock(mutex_);
    if (--busy_ == 0)
        idle_.notify_all();
}

HidrawConnection::WaitResult HidrawConnection::Wait(short events, int timeoutMs)
{
    const Deadline deadline(timeoutMs);
    for (;;) {
        pollfd fds[2] = { { wake_.get(), POLLIN, 0 }, { setup_.fd.get(), events, 0 } };
        const int n = ::poll(fds, 2, deadline.RemainingMs());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return WaitResult::Failed;
        }
        // The wake-up is looked at first: once Close has begun nothing more is transferred.
        if (fds[0].revents != 0)
            return WaitResult::Closed;
        if (n == 0)
            return WaitResult::TimedOut;
        if (fds[1].revents & events)
            return WaitResult::Ready;
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))
            return WaitResult::Failed; // the device went away
    }
}

bool HidrawConnection::Read(std::span<uint8_t> buffer, std::size_t* transferred, int timeoutMs)
{
    if (transferred)
        *transferred = 0;
    if (buffer.empty() || !Enter(setup_.canRead))
        return false;
    const Deadline deadline(timeoutMs);
    const std::size_t skip = setup_.prependReportId ? 1 : 0;
    bool ok = false;
    for (;;) {
        if (Wait(POLLIN, deadline.RemainingMs()) != WaitResult::Ready)
            break;
        const ssize_t n = ::read(setup_.fd.get(), buffer.data() + skip, buffer.size() - skip);
        if (n > 0) {
            if (skip)
                buffer[0] = 0;
            if (transferred)
                *transferred = static_cast<std::size_t>(n) + skip;
            ok = true;
            break;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue; // another reader took the report first
        break; // end of stream or a device error
    }
    Leave();
    return ok;
}

bool HidrawConnection::Write(std::span<const uint8_t> report, std::size_t* transferred, int timeoutMs)
{
    if (transferred)
        *transferred = 0;
    if (report.empty() || !Enter(setup_.canWrite))
        return false;
    const Deadline deadline(timeoutMs);
    bool ok = false;
    for (;;) {
        if (Wait(POLLOUT, deadline.RemainingMs()) != WaitResult::Ready)
            break;
        const ssize_t n = setup_.isSocket
            ? ::send(setup_.fd.get(), report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
            : ::write(setup_.fd.get(), report.data(), report.size());
        if (n >= 0) {
            ok = static_cast<std::size_t>(n) == report.size();
            if (ok && transferred)
                *transferred = report.size();
            break;
        }
        if (errno != EAGAIN && errno != EINTR)
            break;
    }
    Leave();
    return ok;
}

std::size_t HidrawConnection::DiscardPendingInput()
{
    if (!Enter(setup_.canRead))
        return 0;
    std::size_t count = 0;
    std::array<uint8_t, kScratchBytes> scratch;
    for (;;) {
        pollfd fd = { setup_.fd.get(), POLLIN, 0 };
        if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN))
            break;
        const ssize_t n = ::read(setup_.fd.get(), scratch.data(), scratch.size());
        if (n <= 0)
            break;
        ++count;
    }
    Leave();
    return count;
}

LockResult HidrawConnection::LockExclusive(int timeoutMs)
{
    if (!Enter(setup_.canRead || setup_.canWrite))
        return LockResult::Failed;
    const Deadline deadline(timeoutMs);
    std::chrono::microseconds pause = kFirstLockPause;
    LockResult result = LockResult::Failed;
    for (;;) {
        if (::flock(LockFd(), LOCK_EX | LOCK_NB) == 0) {
            result = LockResult::Locked;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            break; // the node offers no lock
        if (deadline.Passed()) {
            result = LockResult::Busy;
            break;
        }
        // Another open holds it: sleep a little, unless Close comes first.
        auto wait = pause;
        if (!deadline.Unlimited())
            wait = std::min(wait,
                std::chrono::duration_cast<std::chrono::microseconds>(
                    deadline.When() - Deadline::Clock::now()));
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
        const timespec sleep { static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wait - seconds).count()) };
        pollfd wake = { wake_.get(), POLLIN, 0 };
        if (::ppoll(&wake, 1, &sleep, nullptr) > 0)
            break; // closed meanwhile
        pause = std::min(pause * 2, kLongestLockPause);
    }
    Leave();
    return result;
}

void HidrawConnection::UnlockExclusive()
{
    if (!Enter(true))
        return; // closed: closing the descriptor ended the lock
    ::flock(LockFd(), LOCK_UN);
    Leave();
}

std::string HidrawConnection::LockHolder() const
{
    if (!Enter(true))
        return {};
    std::string holder = DescribeLockHolder(LockFd());
    Leave();
    return holder;
}

int HidrawConnection::CountFd() const
{
    if (setup_.countFd)
        return setup_.countFd.get();
    return setup_.countPath.empty() || !setup_.lockFd ? -1 : setup_.lockFd.get();
}

std::optional<ChangeCounts> HidrawConnection::ReadChangeCounts()
{
    if (!Enter(true))
        return std::nullopt;
    std::optional<ChangeCounts> counts;
    std::array<uint8_t, sizeof(uint64_t) * kChangeAreaCount> bytes {};
    if (const int fd = CountFd(); fd >= 0) {
        const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
        // Nobody has written yet (empty), or a program that knew fewer areas did.
        if (n >= 0 && std::size_t(n) % sizeof(uint64_t) == 0) {
            counts = ChangeCounts {};
            for (std::size_t area = 0; area < kChangeAreaCount; ++area) {
                for (std::size_t i = sizeof(uint64_t); i-- > 0;)
                    (*counts)[area] = (*counts)[area] << 8 | bytes[area * sizeof(uint64_t) + i];
            }
        }
    }
    Leave();
    return counts;
}

bool HidrawConnection::StoreChangeCounts(const ChangeCounts& counts)
{
    if (!Enter(true))
        return false;
    std::array<uint8_t, sizeof(uint64_t) * kChangeAreaCount> bytes {};
    for (std::size_t area = 0; area < kChangeAreaCount; ++area) {
        for (std::size_t i = 0; i < sizeof(uint64_t); ++i)
            bytes[area * sizeof(uint64_t) + i] = uint8_t(counts[area] >> (8 * i));
    }
    const int fd = CountFd();
    const bool stored = fd >= 0 && ::pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
    Leave();
    return stored;
}

DeviceWait HidrawConnection::WaitForRemoval(int stopFd, int timeoutMs)
{
    if (!Enter(true))
        return DeviceWait::Unsupported;
    const Deadline deadline(timeoutMs);
    DeviceWait result = DeviceWait::TimedOut;
    for (;;) {
        pollfd fds[3] = { { wake_.get(), POLLIN, 0 }, { stopFd, POLLIN, 0 }, { setup_.fd.get(), 0, 0 } };
        const int n = ::poll(fds, 3, deadline.RemainingMs());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || fds[0].revents != 0)
            result = DeviceWait::Unsupported;
        else if (fds[1].revents != 0)
            result = DeviceWait::Stopped;
        else if (fds[2].revents & (POLLHUP | POLLERR | POLLNVAL))
            result = DeviceWait::Event;
        else if (n != 0)
            continue;
        break;
    }
    Leave();
    return result;
}

void HidrawConnection::Close()
{
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        closed_ = true;
    }
    // Level-triggered: the eventfd stays readable, so every waiting call sees it.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(wake_.get(), &one, sizeof one);
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return busy_ == 0; });
    }
    setup_.fd.reset();
    setup_.lockFd.reset();
    setup_.countFd.reset();
}

} // namespace vexlo::device::hidraw
