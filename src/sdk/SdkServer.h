#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/PacketReader.h"

namespace vexlo::sdk {

class ControllerSource;

// The lighting SDK server: a TCP listener and its clients, served on one thread. Each
// client negotiates its protocol version (answered with its own, down to 0, up to
// kServerProtocolVersion). A client that sends a malformed, oversize or unknown packet, or
// stops reading its answers, is closed with a log line; the others go on.
class SdkServer {
public:
    // log: one line per event worth telling (a client came, went or was closed, and why).
    using Log = std::function<void(std::string_view line)>;

    SdkServer(ControllerSource& source, Log log);
    ~SdkServer();
    SdkServer(const SdkServer&) = delete;
    SdkServer& operator=(const SdkServer&) = delete;

    // Listens on a numeric IPv4 or IPv6 address and port (0: a free port, see Port).
    // Returns false with *error set (one line) when it cannot.
    bool Listen(const std::string& address, std::uint16_t port, std::string* error);
    std::uint16_t Port() const { return port_; }

    // Serves until Stop is called or stopFd (when not -1) becomes readable. Blocks.
    void Run(int stopFd = -1);
    // Ends Run. Any thread.
    void Stop();
    // Tells every client to read the controller list again. Any thread.
    void NotifyDeviceListChanged();

private:
    struct Client;

    void Accept();
    // Reads what the client sent and answers it; false when the client is to be closed.
    bool Receive(Client& client);
    bool Handle(Client& client, const Packet& packet);
    void Send(
        Client& client, std::uint32_t deviceIndex, std::uint32_t id, std::span<const std::uint8_t> payload);
    bool Flush(Client& client);
    void Close(Client& client, std::string_view why);
    void BroadcastDeviceListUpdated();
    std::string Describe(const Client& client) const;

    ControllerSource& source_;
    Log log_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_ { false };
    std::atomic<bool> listChanged_ { false };
    std::list<Client> clients_;
    std::vector<std::uint8_t> readBuffer_;
};

} // namespace vexlo::sdk
