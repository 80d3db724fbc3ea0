// SPDX-License-Identifier: GPL-3.0-or-later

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
#include <deque>

#include "sdk/ControllerSource.h"
#include "sdk/SdkCodec.h"

namespace vexlo::sdk {

namespace {

constexpr int kListenBacklog = 16;
constexpr std::size_t kReadChunk = 64 * 1024;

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
    if (address.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &a.sin6_addr, host, sizeof host);
        port = ntohs(a.sin6_port);
        return "[" + std::string(host) + "]:" + std::to_string(port);
    }
    return "(local)";
}

// A client's name as the log shows it: printable ASCII only (anything else, line breaks and
// terminal escapes included, becomes '?'), at most maxShown characters.
std::string NameForLog(std::string_view name, std::size_t maxShown)
{
    std::string shown;
    for (const char c : name.substr(0, maxShown))
        shown += c >= 0x20 && c < 0x7F ? c : '?';
    if (name.size() > maxShown)
        shown += "...";
    return shown;
}

} // namespace

struct SdkServer::Client {
    int fd = -1;
    std::string peer;
    std::string name; // as the log shows it
    std::uint32_t version = 0;
    PacketReader reader;
    std::deque<Packet> queued; // read, not handled yet
    std::string endWhy; // the stream cannot be read on: why, once the queue is handled
    std::vector<std::uint8_t> unsent;
    std::uint64_t lastJob = 0; // the worker's job this client waits for
    bool waitsForDescription = false; // its first queued packet needs a fresh one
    bool closed = false;
};

SdkServer::SdkServer(ControllerSource& source, Log log)
    : source_(source)
    , log_(std::move(log))
    , wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , readBuffer_(kReadChunk)
    , worker_(source, [this] { Wake(); })
{
}

SdkServer::~SdkServer()
{
    worker_.Stop();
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
    // The keyboard's description is read before the first client asks for it.
    worker_.Refresh();
    return true;
}

void SdkServer::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void SdkServer::Stop()
{
    stop_.store(true);
    Wake();
}

void SdkServer::NotifyDeviceListChanged()
{
    listChanged_.store(true);
    worker_.Refresh();
    Wake();
}

void SdkServer::NotifyLightingChanged()
{
    worker_.Refresh();
}

SdkServer::Counters SdkServer::GetCounters() const
{
    Counters counters = counters_;
    counters.clients = clients_.size();
    for (const Client& client : clients_)
        counters.pendingBytes += client.unsent.size();
    return counters;
}

std::string SdkServer::Describe(const Client& client) const
{
    if (client.name.empty())
        return "client " + client.peer;
    return "client " + client.peer + " (" + client.name + ")";
}

void SdkServer::Close(Client& client, std::string_view why)
{
    if (client.closed)
        return;
    log_(Describe(client) + " " + std::string(why));
    ::close(client.fd);
    client.fd = -1;
    client.closed = true;
    // Whatever it held goes now, not when the list is swept.
    client.unsent = {};
    client.reader = {};
}

void SdkServer::Accept()
{
    for (;;) {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        const int fd = ::accept4(
            listenFd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            // Out of descriptors or memory (EMFILE, ENFILE, ENOBUFS, ENOMEM): the waiting
            // connection stays readable, so trying at once would spin.
            ++counters_.acceptFailures;
            log_(std::string("cannot accept a client (") + std::strerror(errno) + "); trying again in "
                + std::to_string(kAcceptBackoff.count()) + " ms");
            acceptAgainAt_ = std::chrono::steady_clock::now() + kAcceptBackoff;
            return;
        }
        AddClient(fd, PeerName(address));
    }
}

bool SdkServer::Adopt(int fd)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length);
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return AddClient(fd, PeerName(address));
}

bool SdkServer::AddClient(int fd, std::string peer)
{
    Client client;
    client.fd = fd;
    client.peer = std::move(peer);
    if (clients_.size() >= kMaxClients) {
        Close(client, "refused: " + std::to_string(kMaxClients) + " clients are connected already");
        return false;
    }
    log_(Describe(client) + " connected");
    clients_.push_back(std::move(client));
    return true;
}

void SdkServer::Send(
    Client& client, std::uint32_t deviceIndex, std::uint32_t id, std::span<const std::uint8_t> payload)
{
    if (client.closed)
        return;
    if (client.unsent.size() + kHeaderSize + payload.size() > kMaxPendingBytes) {
        Close(client, "closed: it does not read its answers");
        return;
    }
    const std::vector<std::uint8_t> packet = EncodePacket(deviceIndex, id, payload);
    client.unsent.insert(client.unsent.end(), packet.begin(), packet.end());
    counters_.peakPendingBytes = std::max(counters_.peakPendingBytes, client.unsent.size());
}

bool SdkServer::Flush(Client& client)
{
    std::size_t done = 0;
    while (!client.closed && done < client.unsent.size()) {
        const ssize_t sent
            = ::send(client.fd, client.unsent.data() + done, client.unsent.size() - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            if (errno == EINTR)
                continue;
            Close(client, std::string("left (") + std::strerror(errno) + ")");
            return false;
        }
        done += std::size_t(sent);
    }
    if (client.closed)
        return false;
    client.unsent.erase(client.unsent.begin(), client.unsent.begin() + std::ptrdiff_t(done));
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
    for (Packet& packet : packets)
        client.queued.push_back(std::move(packet));
    if (status == PacketReader::Status::BadMagic)
        client.endWhy = "closed: a packet without the \"ORGB\" header";
    else if (status == PacketReader::Status::Oversize)
        client.endWhy = "closed: a packet larger than " + std::to_string(kMaxRequestPayload) + " bytes";
    return true;
}

bool SdkServer::Blocked(const Client& client) const
{
    return client.lastJob > worker_.Finished()
        || (client.waitsForDescription && !worker_.Current(worker_.Latest(), client.lastJob));
}

bool SdkServer::Serve(Client& client)
{
    for (std::size_t n = 0; n < kPacketsPerTurn && !client.queued.empty() && !Blocked(client); ++n) {
        const bool handled = Handle(client, client.queued.front());
        if (client.closed) {
            client.queued = {};
            return false;
        }
        if (!handled)
            return true; // it waits for the worker
        client.queued.pop_front();
        ++counters_.packetsHandled;
    }
    if (client.queued.empty() && !client.endWhy.empty()) {
        Close(client, client.endWhy);
        return false;
    }
    return true;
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
    // Runs a request that needs the keyboard on the worker; the client's next packets wait.
    auto toWorker = [&](ControllerWorker::Job job) {
        client.lastJob = worker_.Post(std::move(job));
        return true;
    };
    const std::string who = Describe(client);
    switch (packet.header.id) {
    case kRequestControllerCount:
        Send(client, device, kRequestControllerCount, EncodeUint32(source_.ControllerCount()));
        return true;
    case kRequestControllerData: {
        const std::optional<std::uint32_t> version = DecodeControllerDataRequest(payload);
        if (!version)
            return malformed();
        if (!toKeyboard) {
            // No such controller: an answer without data, so a client never waits for one.
            Send(client, device, kRequestControllerData, {});
            return true;
        }
        const ControllerWorker::Description described = worker_.Latest();
        if (!worker_.Current(described, client.lastJob)) {
            // Served when the worker has read it; this client's later packets wait too.
            if (described.generation == 0)
                worker_.Refresh();
            client.waitsForDescription = true;
            return false;
        }
        if (!described.controller && !client.waitsForDescription) {
            // Read before this request (the keyboard may have come back since): one more try.
            worker_.Refresh();
            client.waitsForDescription = true;
            return false;
        }
        client.waitsForDescription = false;
        if (!described.controller) {
            // An answer the client waits for cannot be given: it had better know.
            Close(client, "closed: the keyboard could not be read for its description");
            return false;
        }
        ControllerDescription controller = *described.controller;
        controller.colours = source_.LedColours();
        Send(client, device, kRequestControllerData,
            EncodeControllerData(controller, std::min(*version, kServerProtocolVersion)));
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
        client.name = NameForLog(DecodeClientName(payload), kMaxNameShown);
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
        if (!toKeyboard)
            return true;
        return toWorker([this, who] {
            return source_.SetCustomMode() ? std::string() : who + ": the per-key mode could not be set";
        });
    case kUpdateMode:
    case kSaveMode: {
        const auto update = DecodeModeUpdate(payload, client.version);
        if (!update)
            return malformed();
        if (!toKeyboard)
            return true;
        const bool withBrightness = client.version >= kVersionBrightness;
        return toWorker([this, who, update = *update, withBrightness] {
            return source_.UpdateMode(update.modeIndex, update.mode, withBrightness)
                ? std::string()
                : who + ": mode " + std::to_string(update.modeIndex) + " could not be set";
        });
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
    while (Turn(stopFd, -1)) { }
}

bool SdkServer::Turn(int stopFd, int timeoutMs)
{
    if (stop_.load())
        return false;
    const auto now = std::chrono::steady_clock::now();
    const bool accepting = now >= acceptAgainAt_;
    int timeout = timeoutMs;
    auto atMost = [&](int ms) { timeout = timeout < 0 ? ms : std::min(timeout, ms); };
    if (!accepting)
        atMost(int(std::chrono::ceil<std::chrono::milliseconds>(acceptAgainAt_ - now).count()));
    std::vector<pollfd> fds;
    fds.push_back({ wakeFd_, POLLIN, 0 });
    fds.push_back({ stopFd, POLLIN, 0 });
    fds.push_back({ accepting ? listenFd_ : -1, POLLIN, 0 });
    for (const Client& client : clients_) {
        const bool blocked = Blocked(client);
        if (!client.queued.empty() && !blocked)
            atMost(0); // packets left from the last turn
        // A client is read only once its queue is handled: what it sends meanwhile waits in
        // the kernel, not here.
        const short events
            = short((client.queued.empty() && !blocked ? POLLIN : 0) | (client.unsent.empty() ? 0 : POLLOUT));
        fds.push_back({ events == 0 ? -1 : client.fd, events, 0 });
    }
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
        return false;
    if (fds[1].revents & POLLIN)
        return false;
    if (fds[0].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
        for (const std::string& line : worker_.TakeLines())
            log_(line);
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
        if ((events & (POLLIN | POLLHUP | POLLERR)) && client.queued.empty() && !Receive(client))
            continue;
        if (Serve(client))
            Flush(client);
    }
    clients_.remove_if([](const Client& client) { return client.closed; });
    if (fds[2].revents & POLLIN)
        Accept();
    ++counters_.turns;
    return !stop_.load();
}

} // namespace vexlo::sdk
