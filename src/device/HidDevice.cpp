// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/HidDevice.h"

#include "device/Deadline.h"

#include <utility>

namespace vexlo::device {

// Keeps a path list with a cursor and at most one open connection to a backend. Enumerate fills
// the list that NextPath walks; Open takes one path, parses the report descriptor of its node and
// stores the result under connectionMutex_. Calls that may block copy the shared pointer under
// that mutex and use it unlocked, so Close can take the mutex and end their wait. The connection
// holding the exclusive lock is remembered separately, and unlocking and the change counters go
// through it.
CHidDevice::CHidDevice(HidBackend& backend)
    : backend_(backend)
{
}

CHidDevice::~CHidDevice()
{
    Close();
    FreePaths();
}

bool CHidDevice::Enumerate()
{
    // Dropping the old list before asking the backend leaves the object empty, with pathsBuilt_
    // false, when the call below fails.
    FreePaths();
    std::vector<HidInterfaceInfo> found;
    if (!backend_.Enumerate(found))
        return false;
    paths_.reserve(found.size());
    // The paths are copied out before found is moved into interfaces_, and both vectors keep the
    // same order.
    for (const HidInterfaceInfo& info : found)
        paths_.push_back(info.path);
    interfaces_ = std::move(found);
    pathsBuilt_ = true;
    return true;
}

std::optional<std::string> CHidDevice::NextPath()
{
    // With two paths the cursor goes 0, 1, 2; the third call sees 2 >= 2 and returns nullopt, as
    // do later ones until the list is rebuilt.
    if (!pathsBuilt_ || cursor_ >= paths_.size())
        return std::nullopt;
    return paths_[cursor_++];
}

void CHidDevice::FreePaths()
{
    paths_.clear();
    interfaces_.clear();
    cursor_ = 0;
    pathsBuilt_ = false;
}

bool CHidDevice::Open(
    const std::string& path, bool wantRead, bool wantWrite, bool overlapped, bool shareReadOnly)
{
    // Closing first means that each failure return below leaves the object closed with its learnt
    // values reset.
    Close();
    // Counted before the path is checked, so refused and failed attempts count too.
    ++openCount_;
    wantRead_ = wantRead;
    wantWrite_ = wantWrite;
    overlapped_ = overlapped;
    shareReadOnly_ = shareReadOnly;
    // The result for an empty or overlong path, which never reaches the backend; a path of 259
    // characters still passes, 260 does not.
    lastOpenFailure_ = OpenFailure::Absent;
    if (path.empty() || path.size() > kMaxPathLength)
        return false;

    std::unique_ptr<HidConnection> opened = backend_.Open(path, wantRead, wantWrite, &lastOpenFailure_);
    if (!opened) {
        // A failed Open must not report None, so a backend that gave no reason is recorded as
        // Failed.
        if (lastOpenFailure_ == OpenFailure::None)
            lastOpenFailure_ = OpenFailure::Failed;
        return false;
    }

    const std::vector<uint8_t> descriptorBytes = opened->ReportDescriptor();
    std::optional<ReportDescriptor> descriptor = ReportDescriptor::Parse(descriptorBytes);
    // A node with several top-level collections is listed once per collection ("&colNN");
    // the path says which one this interface is.
    const std::size_t collection = CollectionIndexFromPath(path);
    // The index counts from zero: with two collections 0 and 1 are accepted and 2 is refused. The
    // connection is still local here, so it is closed before returning.
    if (!descriptor || collection >= descriptor->Collections().size()) {
        opened->Close();
        lastOpenFailure_ = OpenFailure::NotSupported;
        return false;
    }
    const HidCollection& opens = descriptor->Collections()[collection];

    HidAttributes attributes;
    attributes.VendorID = opened->VendorId();
    attributes.ProductID = opened->ProductId();
    ReportIdFilter filter;
    filter.active = descriptor->UsesReportIds();
    // The set has 256 bits, so every uint8_t id is a valid position.
    for (uint8_t id : opens.reportIds)
        filter.ids.set(id);
    lastOpenFailure_ = OpenFailure::None;
    const HidCaps caps = descriptor->Capabilities(collection);
    inputReport_.assign(caps.InputReportByteLength, 0);

    // The connection and all that describes it are published in one locked step, so another thread
    // cannot pair the new connection with an older filter or decoder.
    std::lock_guard lock(connectionMutex_);
    connection_ = std::shared_ptr<HidConnection>(std::move(opened));
    path_ = path;
    attributes_ = attributes;
    caps_ = caps;
    filter_ = filter;
    decoder_ = InputReportDecoder(opens);
    collection_ = opens;
    return true;
}

OpenFailure CHidDevice::LastOpenFailure() const
{
    return lastOpenFailure_;
}

void CHidDevice::Close()
{
    std::shared_ptr<HidConnection> connection;
    {
        std::lock_guard lock(connectionMutex_);
        // Moved into a local so that the connection is closed after the mutex is released; a
        // second Close finds it null and only resets values again.
        connection = std::move(connection_);
        connection_.reset();
        lockedConnection_.reset();
        path_.clear();
        attributes_ = {};
        caps_ = {};
        collection_ = {};
        filter_ = {};
        decoder_ = InputReportDecoder();
    }
    // Wakes a Read or Write still waiting on another thread; that thread holds its own
    // reference, so the connection lives until its wait has ended. Closing also ends the
    // node's lock.
    if (connection)
        connection->Close();
}

bool CHidDevice::IsOpen() const
{
    return Connection() != nullptr;
}

std::string CHidDevice::Path() const
{
    std::lock_guard lock(connectionMutex_);
    return path_;
}

HidAttributes CHidDevice::Attributes() const
{
    std::lock_guard lock(connectionMutex_);
    return attributes_;
}

HidCaps CHidDevice::Capabilities() const
{
    std::lock_guard lock(connectionMutex_);
    return caps_;
}

HidCollection CHidDevice::Collection() const
{
    std::lock_guard lock(connectionMutex_);
    return collection_;
}

DeviceWait CHidDevice::WaitForRemoval(int stopFd, int timeoutMs)
{
    // The local reference keeps the connection alive during the wait, which runs without the mutex
    // so that Close is not held up.
    const std::shared_ptr<HidConnection> connection = Connection();
    return connection ? connection->WaitForRemoval(stopFd, timeoutMs) : DeviceWait::Unsupported;
}

std::shared_ptr<HidConnection> CHidDevice::Connection() const
{
    std::lock_guard lock(connectionMutex_);
    return connection_;
}

bool CHidDevice::Read(std::span<uint8_t> buffer, std::size_t* bytesRead, int timeoutMs)
{
    std::shared_ptr<HidConnection> connection;
    ReportIdFilter filter;
    {
        // Both are copied under one lock, so the filter belongs to the connection that is read.
        std::lock_guard lock(connectionMutex_);
        connection = connection_;
        filter = filter_;
    }
    std::size_t transferred = 0;
    bool ok = false;
    // One deadline covers the whole loop: with 100 ms given and a foreign report after 30 ms, the
    // next read gets only about 70 ms.
    const Deadline deadline(timeoutMs);
    while (connection && !buffer.empty()) {
        ok = connection->Read(buffer, &transferred, deadline.RemainingMs());
        // The first byte is looked at only when something was transferred, since it would
        // otherwise be left over from before. With ids active and only 3 in the set, a report
        // starting with 5 is skipped.
        if (!ok || (transferred > 0 && filter.Accepts(buffer[0])))
            break;
        // A report of another collection on the same node: never this read's report.
        ok = false;
        if (deadline.Passed())
            break;
    }
    // After a skipped report this still holds that report's length, which the caller must not see
    // as a result.
    if (!ok)
        transferred = 0;
    if (bytesRead)
        *bytesRead = transferred;
    return ok;
}

bool CHidDevice::Write(std::span<const uint8_t> report, std::size_t* bytesWritten, int timeoutMs)
{
    std::size_t transferred = 0;
    bool ok = false;
    if (std::shared_ptr<HidConnection> connection = Connection())
        ok = connection->Write(report, &transferred, timeoutMs);
    if (!ok)
        transferred = 0;
    if (bytesWritten)
        *bytesWritten = transferred;
    return ok;
}

std::size_t CHidDevice::DiscardPendingInput()
{
    if (std::shared_ptr<HidConnection> connection = Connection())
        return connection->DiscardPendingInput();
    return 0;
}

LockResult CHidDevice::LockExclusive(int timeoutMs, std::string* holder)
{
    const std::shared_ptr<HidConnection> connection = Connection();
    if (!connection)
        return LockResult::Failed;
    const LockResult result = connection->LockExclusive(timeoutMs);
    if (result == LockResult::Locked) {
        // Stored under the mutex but locked outside it, because waiting for the lock may take up
        // to timeoutMs and would block Close and the accessors.
        std::lock_guard lock(connectionMutex_);
        lockedConnection_ = connection;
    } else if (result == LockResult::Busy && holder) {
        *holder = connection->LockHolder();
    }
    return result;
}

void CHidDevice::UnlockExclusive()
{
    std::shared_ptr<HidConnection> locked;
    {
        // Taking the pointer out makes a second call, or one after Close, do nothing.
        std::lock_guard lock(connectionMutex_);
        locked = std::move(lockedConnection_);
        lockedConnection_.reset();
    }
    if (locked)
        locked->UnlockExclusive();
}

std::optional<ChangeCounts> CHidDevice::ReadChangeCounts()
{
    // The counters are reached through the connection that took the lock, not through connection_,
    // so without a held lock the result is nullopt.
    std::shared_ptr<HidConnection> locked;
    {
        std::lock_guard lock(connectionMutex_);
        locked = lockedConnection_;
    }
    return locked ? locked->ReadChangeCounts() : std::nullopt;
}

bool CHidDevice::StoreChangeCounts(const ChangeCounts& counts)
{
    std::shared_ptr<HidConnection> locked;
    {
        std::lock_guard lock(connectionMutex_);
        locked = lockedConnection_;
    }
    return locked && locked->StoreChangeCounts(counts);
}

std::string CHidDevice::ChangeCountPath() const
{
    const std::shared_ptr<HidConnection> connection = Connection();
    return connection ? connection->ChangeCountPath() : std::string();
}

InputReportDecoder CHidDevice::Decoder() const
{
    std::lock_guard lock(connectionMutex_);
    return decoder_;
}

bool CHidDevice::UnpackInputReport(std::span<const uint8_t> report)
{
    // Decoding changes decoder_, which Close and Open replace, so the mutex is held for the whole
    // call.
    std::lock_guard lock(connectionMutex_);
    return decoder_.Unpack(report);
}

uint16_t CHidDevice::FirstInputUsage() const
{
    // If Close or Open came after the last UnpackInputReport, this asks the replaced decoder, not
    // the one that saw the report.
    std::lock_guard lock(connectionMutex_);
    return decoder_.FirstUsage();
}

} // namespace vexlo::device
