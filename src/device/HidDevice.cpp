#include "device/HidDevice.h"

#include <utility>

namespace vexlo::device {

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
    FreePaths();
    std::vector<HidInterfaceInfo> found;
    if (!backend_.Enumerate(found))
        return false;
    paths_.reserve(found.size());
    for (const HidInterfaceInfo& info : found)
        paths_.push_back(info.path);
    interfaces_ = std::move(found);
    pathsBuilt_ = true;
    return true;
}

std::optional<std::string> CHidDevice::NextPath()
{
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
    Close();
    wantRead_ = wantRead;
    wantWrite_ = wantWrite;
    overlapped_ = overlapped;
    shareReadOnly_ = shareReadOnly;
    if (path.empty() || path.size() > kMaxPathLength)
        return false;

    std::unique_ptr<HidConnection> opened = backend_.Open(path, wantRead, wantWrite);
    if (!opened)
        return false;

    const std::vector<uint8_t> descriptorBytes = opened->ReportDescriptor();
    std::optional<ReportDescriptor> descriptor = ReportDescriptor::Parse(descriptorBytes);
    // A node with several top-level collections is listed once per collection ("&colNN");
    // the path says which one this interface is.
    const std::size_t collection = CollectionIndexFromPath(path);
    if (!descriptor || collection >= descriptor->Collections().size()) {
        opened->Close();
        return false;
    }

    HidAttributes attributes;
    attributes.VendorID = opened->VendorId();
    attributes.ProductID = opened->ProductId();

    std::lock_guard lock(connectionMutex_);
    connection_ = std::shared_ptr<HidConnection>(std::move(opened));
    path_ = path;
    attributes_ = attributes;
    caps_ = descriptor->Capabilities(collection);
    inputReport_.assign(caps_.InputReportByteLength, 0);
    decoder_ = InputReportDecoder(descriptor->Collections()[collection]);
    return true;
}

void CHidDevice::Close()
{
    std::shared_ptr<HidConnection> connection;
    {
        std::lock_guard lock(connectionMutex_);
        connection = std::move(connection_);
        connection_.reset();
        path_.clear();
        attributes_ = {};
        caps_ = {};
        inputReport_.clear();
        decoder_ = InputReportDecoder();
    }
    // Wakes a Read or Write still waiting on another thread; that thread holds its own
    // reference, so the connection lives until its wait has ended.
    if (connection)
        connection->Close();
}

bool CHidDevice::IsOpen() const
{
    return Connection() != nullptr;
}

std::shared_ptr<HidConnection> CHidDevice::Connection() const
{
    std::lock_guard lock(connectionMutex_);
    return connection_;
}

bool CHidDevice::Read(std::span<uint8_t> buffer, std::size_t* bytesRead, int timeoutMs)
{
    std::size_t transferred = 0;
    bool ok = false;
    if (std::shared_ptr<HidConnection> connection = Connection())
        ok = connection->Read(buffer, &transferred, timeoutMs);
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

bool CHidDevice::UnpackInputReport(std::span<const uint8_t> report)
{
    return decoder_.Unpack(report);
}

uint16_t CHidDevice::FirstInputUsage() const
{
    return decoder_.FirstUsage();
}

} // namespace vexlo::device
