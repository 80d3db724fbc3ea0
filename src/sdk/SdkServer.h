// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/ControllerWorker.h"
#include "sdk/PacketReader.h"

namespace vexlo::sdk {

class ControllerSource;

// The lighting SDK server: a TCP listener and its clients, served on one thread that never
// waits for the keyboard. Each client negotiates its protocol version (answered with its
// own, down to 0, up to kServerProtocolVersion). Controller descriptions are read by a
// worker (ControllerWorker) when the keyboard comes and when its lighting changes, and
// served from memory; mode writes run on that worker, and a client that asked for one is
// answered again only after it was made, so each client sees its requests answered in
// order. One turn of the loop handles at most kPacketsPerTurn packets of each client, so a
// flood from one client delays the others by one turn at most. A client that sends a
// malformed, oversize or unknown packet, or lets kMaxPendingBytes of answers pile up
// unread, is closed with a log line and everything it held is freed; the others go on.
class SdkServer {
public:
    static constexpr std::size_t kMaxClients = 64;
    static constexpr std::size_t kPacketsPerTurn = 16;
    // Answers a client may leave unread (a controller description is ~10 kB).
    static constexpr std::size_t kMaxPendingBytes = 1024 * 1024;
    // Characters of a client's name shown in the log.
    static constexpr std::size_t kMaxNameShown = 64;
    // The pause before accepting again when the process or system is out of descriptors.
    static constexpr std::chrono::milliseconds kAcceptBackoff { 500 };

    // log: one line per event worth telling (a client came, went or was closed, and why).
    // Called on the thread that runs the loop.
    using Log = std::function<void(std::string_view line)>;

    SdkServer(ControllerSource& source, Log log);
    ~SdkServer();
    SdkServer(const SdkServer&) = delete;
    SdkServer& operator=(const SdkServer&) = delete;

    // Listens on a numeric IPv4 or IPv6 address and port (0: a free port, see Port).
    // Returns false with *error set (one line) when it cannot.
    bool Listen(const std::string& address, std::uint16_t port, std::string* error);
    std::uint16_t Port() const { return port_; }

    // Serves a connected stream socket as a client, as if accepted (the server owns fd from
    // now on). Returns false, fd closed, at the client limit. The loop's thread.
    bool Adopt(int fd);

    // Serves until Stop is called or stopFd (when not -1) becomes readable. Blocks.
    void Run(int stopFd = -1);
    // One turn of Run's loop: waits at most timeoutMs (negative: no limit) for something to
    // do, then does what is ready. Returns false once Stop was called or stopFd is readable.
    bool Turn(int stopFd = -1, int timeoutMs = -1);
    // Ends Run. Any thread.
    void Stop();
    // Tells every client to read the controller list again. Any thread.
    void NotifyDeviceListChanged();
    // The keyboard's lighting changed outside the server (the window, the keyboard's own
    // keys): the description is read again. Any thread.
    void NotifyLightingChanged();

    // What the loop has done so far, for the loop's thread (or after Run returned).
    struct Counters {
        std::uint64_t turns = 0;
        std::uint64_t packetsHandled = 0;
        std::uint64_t acceptFailures = 0;
        std::size_t pendingBytes = 0; // answers unsent to every client now
        std::size_t peakPendingBytes = 0; // the most one client had unsent at any time
        std::size_t clients = 0;
    };
    Counters GetCounters() const;

private:
    struct Client;

    void Accept();
    bool AddClient(int fd, std::string peer);
    // Reads what the client sent into its queue; false when the client is to be closed.
    bool Receive(Client& client);
    // Handles up to kPacketsPerTurn queued packets; false when the client was closed.
    bool Serve(Client& client);
    // Handles one packet; false when it must wait for the worker (the packet stays queued)
    // or the client was closed.
    bool Handle(Client& client, const Packet& packet);
    bool Blocked(const Client& client) const;
    void Send(
        Client& client, std::uint32_t deviceIndex, std::uint32_t id, std::span<const std::uint8_t> payload);
    bool Flush(Client& client);
    void Close(Client& client, std::string_view why);
    void BroadcastDeviceListUpdated();
    void Wake();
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
    std::chrono::steady_clock::time_point acceptAgainAt_ {};
    Counters counters_;
    // Last: its thread calls Wake, which needs wakeFd_.
    ControllerWorker worker_;
};

} // namespace vexlo::sdk
