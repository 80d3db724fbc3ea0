// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the lighting SDK server as one client's connection: a real
// socket pair, the server's own loop turn by turn, a controller behind it whose mode writes
// run on the server's worker. Byte 0 sets the size of the pieces the rest is written in
// (the server's turns run between them). Checks the answers are well-formed packets, the
// client's unread answers never pass the cap, and all it held is freed once it is gone.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "../FuzzCheck.h"
#include "sdk/ControllerSource.h"
#include "sdk/PacketReader.h"
#include "sdk/SdkServer.h"

namespace {

using namespace vexlo::sdk;
using vexlo::fuzz::Check;

// One controller with two modes and four LEDs; nothing behind it but memory.
class FixedController : public ControllerSource {
public:
    std::uint32_t ControllerCount() override { return 1; }
    std::optional<ControllerDescription> Describe() override
    {
        ControllerDescription controller;
        controller.name = "Keyboard";
        for (const char* name : { "Static", "Direct" }) {
            ModeData mode;
            mode.name = name;
            mode.colours = { { 1, 2, 3 } };
            controller.modes.push_back(mode);
        }
        controller.zones.push_back({ "Keys", 1, 4, 4, 4, 2, 2, { 0, 1, 2, 3 }, 0 });
        for (const char* name : { "A", "B", "C", "D" })
            controller.leds.push_back({ name, 0 });
        controller.colours.resize(kLeds);
        return controller;
    }
    bool UpdateMode(std::int32_t modeIndex, const ModeData&, bool) override
    {
        return modeIndex >= 0 && modeIndex < 2;
    }
    bool SetCustomMode() override { return true; }
    void SetLedColours(std::size_t first, std::span<const Rgb> colours) override
    {
        for (std::size_t i = first; i < kLeds && i - first < colours.size(); ++i)
            colours_[i] = colours[i - first];
    }
    std::vector<Rgb> LedColours() override { return colours_; }

private:
    static constexpr std::size_t kLeds = 4;
    std::vector<Rgb> colours_ = std::vector<Rgb>(kLeds);
};

struct Served {
    FixedController controller;
    SdkServer server { controller, [](std::string_view) {} };
};

// Reads what the server answered so far and checks it is a stream of packets.
void ReadAnswers(int fd, PacketReader& reader)
{
    std::uint8_t buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0)
            return;
        std::vector<Packet> answers;
        Check(reader.Feed(std::span(buffer, std::size_t(got)), answers) == PacketReader::Status::Ok);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Served* served = new Served;
    SdkServer& server = served->server;
    if (size == 0)
        return 0;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    Check(server.Adopt(fds[0]));
    const int client = fds[1];
    ::fcntl(client, F_SETFL, O_NONBLOCK);

    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const std::size_t piece = std::size_t(data[0]) + 1;
    PacketReader answers;
    std::size_t at = 0;
    bool open = true;
    while (open && at < bytes.size()) {
        const ssize_t sent
            = ::send(client, bytes.data() + at, std::min(piece, bytes.size() - at), MSG_NOSIGNAL);
        if (sent > 0)
            at += std::size_t(sent);
        else if (sent < 0 && errno != EAGAIN)
            break; // closed by the server
        server.Turn(-1, 0);
        ReadAnswers(client, answers);
        open = server.GetCounters().clients == 1;
    }
    ::shutdown(client, SHUT_WR);
    // The end of the stream is read once every packet before it was handled. (A short wait:
    // the answers the server could not send yet are read here, between turns.)
    while (server.GetCounters().clients != 0) {
        server.Turn(-1, 1);
        ReadAnswers(client, answers);
    }
    const SdkServer::Counters counters = server.GetCounters();
    Check(counters.pendingBytes == 0);
    Check(counters.peakPendingBytes <= SdkServer::kMaxPendingBytes);
    ::close(client);
    return 0;
}
