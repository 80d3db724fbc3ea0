#include "sdk/SdkServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sdk/ControllerSource.h"
#include "sdk/SdkCodec.h"

namespace vexlo::sdk {

namespace {

constexpr int kListenBacklog = 16;
constexpr std::size_t kMaxClients = 64;
constexpr std::size_t kReadChunk = 64 * 1024;
// Answers a client leaves unread before it is closed (a controller description is ~10 kB).
constexpr std::size_t kMaxUnsentBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxClientNameShown = 64;

std::string PeerName(const sockaddr_storage& address)
{
    char host[INET6_ADDRSTRLEN] = "?";
    unsigned port = 0;
    if (address.ss_family == AF_INET) {
        const auto& a = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &a.sin_addr, host, sizeof host);
        port = ntohs(a.sin_port);
        return std::string(host) + ":" + std::to_string(port);
    }
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &a.sin6_addr, host, sizeof host);
    port = ntohs(a.sin6_port);
    return "[" + std::string(host) + "]:" + std::to_string(port);
}

} // namespace

struct SdkServer::Client {
    int fd = -1;
    std::string peer;
    std::string name;
    std::uint32_t version = 0;
    PacketReader reader;
    std::vector<std::uint8_t> unsent;
    bool closed = false;
};

SdkServer::SdkServer(ControllerSource& source, Log log)
    : source_(source)
    , log_(std::move(log))
    , wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , readBuffer_(kReadChunk)
{
}

SdkServer::~SdkServer()
{
    for (Client& client : clients_)
        if (client.fd >= 0)
            ::close(client.fd);
    if (listenFd_ >= 0)
        ::close(listenFd_);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

bool SdkServer::Listen(const std::string& address, std::uint16_t port, std::string* error)
{
    sockaddr_storage storage {};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof *v6;
    } else {
        *error = "'" + address + "' is not a numeric IPv4 or IPv6 address";
        return false;
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0 || wakeFd_ < 0) {
        *error = std::string("cannot open a socket: ") + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, kListenBacklog) != 0) {
        *error
            = "cannot listen on " + address + " port " + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    socklen_t boundLength = sizeof storage;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &boundLength);
    port_ = storage.ss_family == AF_INET ? ntohs(v4->sin_port) : ntohs(v6->sin6_port);
    listenFd_ = fd;
    return true;
}

void SdkServer::Stop()
{
    stop_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void SdkServer::NotifyDeviceListChanged()
{
    listChanged_.store(true);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

std::string SdkServer::Describe(const Client& client) const
{
    if (client.name.empty())
        return "client " + client.peer;
    return "client " + client.peer + " (" + client.name.substr(0, kMaxClientNameShown) + ")";
}

void SdkServer::Close(Client& client, std::string_view why)
{
    if (client.closed)
        return;
    log_(Describe(client) + " " + std::string(why));
    ::close(client.fd);
    client.fd = -1;
    client.closed = true;
}

void SdkServer::Accept()
{
    for (;;) {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        const int fd = ::accept4(
            listenFd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        Client client;
        client.fd = fd;
        client.peer = PeerName(address);
        if (clients_.size() >= kMaxClients) {
            Close(client, "refused: " + std::to_string(kMaxClients) + " clients are connected already");
            continue;
        }
        log_(Describe(client) + " connected");
        clients_.push_back(std::move(client));
    }
}

void SdkServer::Send(
    Client& client, std::uint32_t deviceIndex, std::uint32_t id, std::span<const std::uint8_t> payload)
{
    const std::vector<std::uint8_t> packet = EncodePacket(deviceIndex, id, payload);
    client.unsent.insert(client.unsent.end(), packet.begin(), packet.end());
}

bool SdkServer::Flush(Client& client)
{
    while (!client.unsent.empty()) {
        const ssize_t sent = ::send(client.fd, client.unsent.data(), client.unsent.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            if (errno == EINTR)
                continue;
            Close(client, std::string("left (") + std::strerror(errno) + ")");
            return false;
        }
        client.unsent.erase(client.unsent.begin(), client.unsent.begin() + sent);
    }
    if (client.unsent.size() > kMaxUnsentBytes) {
        Close(client, "closed: it does not read its answers");
        return false;
    }
    return true;
}

bool SdkServer::Receive(Client& client)
{
    const ssize_t got = ::recv(client.fd, readBuffer_.data(), readBuffer_.size(), 0);
    if (got == 0) {
        Close(client, "left");
        return false;
    }
    if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return true;
        Close(client, std::string("left (") + std::strerror(errno) + ")");
        return false;
    }
    std::vector<Packet> packets;
    const PacketReader::Status status
        = client.reader.Feed(std::span<const std::uint8_t>(readBuffer_.data(), std::size_t(got)), packets);
    for (const Packet& packet : packets)
        if (!Handle(client, packet))
            return false;
    if (status == PacketReader::Status::BadMagic) {
        Close(client, "closed: a packet without the \"ORGB\" header");
        return false;
    }
    if (status == PacketReader::Status::Oversize) {
        Close(client, "closed: a packet larger than " + std::to_string(kMaxRequestPayload) + " bytes");
        return false;
    }
    return Flush(client);
}

bool SdkServer::Handle(Client& client, const Packet& packet)
{
    const std::span<const std::uint8_t> payload(packet.payload);
    const std::uint32_t device = packet.header.deviceIndex;
    const bool toKeyboard = device < source_.ControllerCount();
    auto malformed = [&] {
        Close(client,
            "closed: malformed packet " + std::to_string(packet.header.id) + " ("
                + std::to_string(payload.size()) + " bytes)");
        return false;
    };
    switch (packet.header.id) {
    case kRequestControllerCount:
        Send(client, device, kRequestControllerCount, EncodeUint32(source_.ControllerCount()));
        return true;
    case kRequestControllerData: {
        const std::optional<std::uint32_t> version = DecodeControllerDataRequest(payload);
        if (!version)
            return malformed();
        if (!toKeyboard)
            return true;
        const std::optional<ControllerDescription> controller = source_.Describe();
        if (!controller) {
            // An answer the client waits for cannot be given: it had better know.
            Close(client, "closed: the keyboard could not be read for its description");
            return false;
        }
        Send(client, device, kRequestControllerData,
            EncodeControllerData(*controller, std::min(*version, kServerProtocolVersion)));
        return true;
    }
    case kRequestProtocolVersion: {
        const std::optional<std::uint32_t> version = DecodeProtocolVersion(payload);
        if (!version)
            return malformed();
        client.version = std::min(*version, kServerProtocolVersion);
        Send(client, device, kRequestProtocolVersion, EncodeUint32(client.version));
        return true;
    }
    case kSetClientName:
        client.name = DecodeClientName(payload);
        log_(Describe(client) + " named itself");
        return true;
    case kRequestProfileList:
    case kRequestPluginList:
        Send(client, device, packet.header.id, EncodeEmptyList());
        return true;
    case kRequestRescanDevices:
    case kRequestSaveProfile:
    case kRequestLoadProfile:
    case kRequestDeleteProfile:
    case kPluginSpecific:
    case kResizeZone:
    case kClearSegments:
    case kAddSegment:
        // Nothing to rescan, no profiles or plugins, and the one zone has a fixed size.
        return true;
    case kUpdateLeds: {
        const auto colours = DecodeUpdateLeds(payload);
        if (!colours)
            return malformed();
        if (toKeyboard)
            source_.SetLedColours(0, *colours);
        return true;
    }
    case kUpdateZoneLeds: {
        const auto zone = DecodeUpdateZoneLeds(payload);
        if (!zone)
            return malformed();
        if (toKeyboard && zone->zone == 0)
            source_.SetLedColours(0, zone->colours);
        return true;
    }
    case kUpdateSingleLed: {
        const auto led = DecodeUpdateSingleLed(payload);
        if (!led)
            return malformed();
        if (toKeyboard && led->led >= 0)
            source_.SetLedColours(std::size_t(led->led), std::span<const Rgb>(&led->colour, 1));
        return true;
    }
    case kSetCustomMode:
        if (toKeyboard && !source_.SetCustomMode())
            log_(Describe(client) + ": the per-key mode could not be set");
        return true;
    case kUpdateMode:
    case kSaveMode: {
        const auto update = DecodeModeUpdate(payload, client.version);
        if (!update)
            return malformed();
        if (toKeyboard
            && !source_.UpdateMode(update->modeIndex, update->mode, client.version >= kVersionBrightness))
            log_(Describe(client) + ": mode " + std::to_string(update->modeIndex) + " could not be set");
        return true;
    }
    default:
        Close(client, "closed: unknown packet id " + std::to_string(packet.header.id));
        return false;
    }
}

void SdkServer::BroadcastDeviceListUpdated()
{
    for (Client& client : clients_) {
        if (client.closed || client.version < kVersionVendor)
            continue;
        Send(client, 0, kDeviceListUpdated, {});
        Flush(client);
    }
}

void SdkServer::Run(int stopFd)
{
    while (!stop_.load()) {
        std::vector<pollfd> fds;
        fds.push_back({ wakeFd_, POLLIN, 0 });
        fds.push_back({ stopFd, POLLIN, 0 });
        fds.push_back({ listenFd_, POLLIN, 0 });
        for (const Client& client : clients_)
            fds.push_back({ client.fd, short(POLLIN | (client.unsent.empty() ? 0 : POLLOUT)), 0 });
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            break;
        if (fds[1].revents & POLLIN)
            break;
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
            if (listChanged_.exchange(false))
                BroadcastDeviceListUpdated();
        }
        std::size_t i = 3;
        for (Client& client : clients_) {
            const short events = fds[i++].revents;
            if (client.closed)
                continue;
            if ((events & POLLOUT) && !Flush(client))
                continue;
            if (events & (POLLIN | POLLHUP | POLLERR))
                Receive(client);
        }
        clients_.remove_if([](const Client& client) { return client.closed; });
        if (fds[2].revents & POLLIN)
            Accept();
    }
}

} // namespace vexlo::sdk
