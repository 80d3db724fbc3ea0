// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/DeviceLink.h"
#include "device/KeyboardIds.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceSink.h"
#include "device/hidraw/HidrawBackend.h"
#include "sdk/SdkCodec.h"
#include "sdk/SdkKeyboard.h"
#include "sdk/SdkServer.h"
#include "settings/TempDir.h"
#include "settings/Texts.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"

namespace vexlo::sdk::test {

class QuietSink : public device::PresenceSink {
public:
    void ProfileSync() override { }
    void KeyboardRemoved() override { }
    void HideMain() override { }
    void ShowMain() override { }
    void StartTimer(int) override { }
    void SetTrayIcon(int) override { }
    void AskDefaultMatrix() override { }
};

// A connection to the server, speaking raw packets. Reads wait at most five seconds.
class RawClient {
public:
    explicit RawClient(std::uint16_t port)
        : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { ::close(fd_); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }
    // Room for bytes sent and not yet taken by the server (the kernel may give less).
    void SetSendBuffer(int bytes) const { ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes); }
    // DEVICE_LIST_UPDATED notices Ask passed over.
    mutable int notices = 0;
    void SendBytes(const std::vector<std::uint8_t>& bytes) const
    {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    void Send(std::uint32_t id, const std::vector<std::uint8_t>& payload = {}, std::uint32_t device = 0) const
    {
        SendBytes(EncodePacket(device, id, payload));
    }
    // The next packet, or nullopt when the server closed the connection or sent nothing.
    std::optional<Packet> Receive() const
    {
        std::vector<std::uint8_t> header(kHeaderSize);
        if (!ReadExactly(header))
            return std::nullopt;
        const auto decoded
            = DecodeHeader(std::span<const std::uint8_t, kHeaderSize>(header.data(), kHeaderSize));
        if (!decoded)
            return std::nullopt;
        Packet packet { *decoded, std::vector<std::uint8_t>(decoded->size) };
        if (!ReadExactly(packet.payload))
            return std::nullopt;
        return packet;
    }
    // Sends a request and returns the answer's payload (notices of a changed device list
    // that come first are passed over).
    std::vector<std::uint8_t> Ask(std::uint32_t id, const std::vector<std::uint8_t>& payload = {}) const
    {
        Send(id, payload);
        std::optional<Packet> answer = Receive();
        while (answer && answer->header.id == kDeviceListUpdated && id != kDeviceListUpdated) {
            ++notices;
            answer = Receive();
        }
        EXPECT_TRUE(answer) << "no answer to packet " << id;
        if (!answer)
            return {};
        EXPECT_EQ(answer->header.id, id);
        return answer->payload;
    }
    // True when something to read (or the end of the stream) is waiting now.
    bool Readable() const
    {
        pollfd fd { fd_, POLLIN, 0 };
        return ::poll(&fd, 1, 0) == 1;
    }
    // True when the server has closed the connection (a read gives end of stream).
    bool ClosedByServer() const
    {
        char byte = 0;
        pollfd fd { fd_, POLLIN, 0 };
        return ::poll(&fd, 1, kWaitMs) == 1 && ::recv(fd_, &byte, 1, 0) == 0;
    }

private:
    static constexpr int kWaitMs = 5000;
    bool ReadExactly(std::vector<std::uint8_t>& out) const
    {
        std::size_t got = 0;
        while (got < out.size()) {
            pollfd fd { fd_, POLLIN, 0 };
            if (::poll(&fd, 1, kWaitMs) != 1)
                return false;
            const ssize_t n = ::recv(fd_, out.data() + got, out.size() - got, 0);
            if (n <= 0)
                return false;
            got += std::size_t(n);
        }
        return true;
    }

    int fd_;
    bool connected_ = false;
};

// Waits at most ten seconds for done() (the server and its frame writer run on their own
// time); returns whether it came.
template <typename Done> bool Eventually(Done done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline std::uint32_t ReadU32(const std::vector<std::uint8_t>& bytes, std::size_t at = 0)
{
    return std::uint32_t(bytes.at(at)) | std::uint32_t(bytes.at(at + 1)) << 8
        | std::uint32_t(bytes.at(at + 2)) << 16 | std::uint32_t(bytes.at(at + 3)) << 24;
}

// Waits until the server has found the keyboard.
inline bool ControllerServed(const RawClient& client)
{
    return Eventually([&] { return ReadU32(client.Ask(kRequestControllerCount)) == 1; });
}

// A simulated keyboard served as a hidraw tree, attached through the real hidraw backend,
// and the SDK server on a free loopback port running on a thread of its own.
class ServedSdkTest : public ::testing::Test {
protected:
    // run: false leaves the server's loop to the test (server->Turn), so it can count turns.
    void Serve(int framesPerSecond = 60, bool run = true)
    {
        keyboard = sim::SimKeyboard::Create(device::kModel5004.vendorId, device::kModel5004.productId);
        tree = std::make_unique<sim::SimHidrawTree>((folder.path() / "tree").string());
        tree->AddKeyboard(keyboard);
        std::string error;
        ASSERT_TRUE(tree->Start(&error)) << error;
        backend = device::hidraw::MakeHidrawBackend(tree->Root());
        link = std::make_unique<device::DeviceLink>(*backend);
        device::PresenceMonitor monitor(*link, presence, sink);
        monitor.SetAttachReads(false);
        monitor.PresenceStep();
        ASSERT_TRUE(link->KeyboardConnected());
        sdkKeyboard = std::make_unique<SdkKeyboard>(*link, BuildLedLayout(texts), framesPerSecond);
        sdkKeyboard->OnAttached(device::kModel5004.vendorId, device::kModel5004.productId,
            "HID: " + link->CommandDevice().Path());
        server = std::make_unique<SdkServer>(*sdkKeyboard, [this](std::string_view line) {
            std::lock_guard lock(logMutex);
            log.emplace_back(line);
        });
        ASSERT_TRUE(server->Listen("127.0.0.1", 0, &error)) << error;
        if (run)
            thread = std::thread([this] { server->Run(); });
    }
    void TearDown() override
    {
        if (server) {
            server->Stop();
            if (thread.joinable())
                thread.join();
        }
        if (sdkKeyboard)
            sdkKeyboard->Stop();
        if (link)
            link->CommandDevice().Close();
        if (tree)
            tree->Stop();
    }
    std::vector<std::string> Log()
    {
        std::lock_guard lock(logMutex);
        return log;
    }
    // The first log line that holds text, or an empty one.
    std::string LogLineWith(std::string_view text)
    {
        for (const std::string& line : Log())
            if (line.find(text) != std::string::npos)
                return line;
        return {};
    }

    settings::test::TempDir folder;
    settings::Texts texts { std::filesystem::path(VEXLO_SOURCE_DIR) / "data" };
    std::shared_ptr<sim::SimKeyboard> keyboard;
    std::unique_ptr<sim::SimHidrawTree> tree;
    std::unique_ptr<device::HidBackend> backend;
    std::unique_ptr<device::DeviceLink> link;
    device::PresenceState presence;
    QuietSink sink;
    std::unique_ptr<SdkKeyboard> sdkKeyboard;
    std::unique_ptr<SdkServer> server;
    std::thread thread;
    std::mutex logMutex;
    std::vector<std::string> log;
};

} // namespace vexlo::sdk::test
