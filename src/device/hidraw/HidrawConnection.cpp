#include "device/hidraw/HidrawConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

namespace vexlo::device::hidraw {

namespace {

constexpr std::size_t kScratchBytes = 16384;

// Milliseconds left until deadline for poll(2); -1 stays "no limit".
int Remaining(int timeoutMs, std::chrono::steady_clock::time_point deadline)
{
    if (timeoutMs < 0)
        return -1;
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Round up so a wait never ends a fraction of a millisecond early.
    return left.count() <= 0 ? 0 : static_cast<int>(left.count()) + 1;
}

} // namespace

std::unique_ptr<HidrawConnection> HidrawConnection::Create(UniqueFd fd, bool isSocket, bool canRead,
    bool canWrite, uint16_t vendorId, uint16_t productId, std::vector<uint8_t> descriptor,
    bool prependReportId)
{
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake || !fd)
        return nullptr;
    return std::unique_ptr<HidrawConnection>(new HidrawConnection(std::move(fd), std::move(wake), isSocket,
        canRead, canWrite, vendorId, productId, std::move(descriptor), prependReportId));
}

HidrawConnection::HidrawConnection(UniqueFd fd, UniqueFd wake, bool isSocket, bool canRead, bool canWrite,
    uint16_t vendorId, uint16_t productId, std::vector<uint8_t> descriptor, bool prependReportId)
    : fd_(std::move(fd))
    , wake_(std::move(wake))
    , isSocket_(isSocket)
    , canRead_(canRead)
    , canWrite_(canWrite)
    , vendorId_(vendorId)
    , productId_(productId)
    , descriptor_(std::move(descriptor))
    , prependReportId_(prependReportId)
{
}

HidrawConnection::~HidrawConnection()
{
    Close();
}

bool HidrawConnection::Enter(bool allowed)
{
    std::lock_guard lock(mutex_);
    if (closed_ || !allowed)
        return false;
    ++busy_;
    return true;
}

void HidrawConnection::Leave()
{
    std::lock_guard lock(mutex_);
    if (--busy_ == 0)
        idle_.notify_all();
}

HidrawConnection::WaitResult HidrawConnection::Wait(short events, int timeoutMs)
{
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd fds[2] = { { wake_.get(), POLLIN, 0 }, { fd_.get(), events, 0 } };
        const int n = ::poll(fds, 2, Remaining(timeoutMs, deadline));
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
    if (buffer.empty() || !Enter(canRead_))
        return false;
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const std::size_t skip = prependReportId_ ? 1 : 0;
    bool ok = false;
    for (;;) {
        if (Wait(POLLIN, Remaining(timeoutMs, deadline)) != WaitResult::Ready)
            break;
        const ssize_t n = ::read(fd_.get(), buffer.data() + skip, buffer.size() - skip);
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
    if (report.empty() || !Enter(canWrite_))
        return false;
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    bool ok = false;
    for (;;) {
        if (Wait(POLLOUT, Remaining(timeoutMs, deadline)) != WaitResult::Ready)
            break;
        const ssize_t n = isSocket_
            ? ::send(fd_.get(), report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
            : ::write(fd_.get(), report.data(), report.size());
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
    if (!Enter(canRead_))
        return 0;
    std::size_t count = 0;
    std::vector<uint8_t> scratch(kScratchBytes);
    for (;;) {
        pollfd fd = { fd_.get(), POLLIN, 0 };
        if (::poll(&fd, 1, 0) <= 0 || !(fd.revents & POLLIN))
            break;
        const ssize_t n = ::read(fd_.get(), scratch.data(), scratch.size());
        if (n <= 0)
            break;
        ++count;
    }
    Leave();
    return count;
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
    fd_.reset();
}

} // namespace vexlo::device::hidraw
