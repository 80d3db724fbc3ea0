// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CliRunner.h"
#include "sdk/ServedSdk.h"

#include <signal.h>

#include <regex>

#include "lighting/LightingRecord.h"

namespace vexlo::sdk::test {
namespace {

using cli::test::CliTest;
using Bytes = std::vector<std::uint8_t>;

// vexloctl serve as a user runs it: on a simulated keyboard in its own process, or on a
// keyboard served as a hidraw tree by this test.
class ServeCommandTest : public CliTest {
protected:
    ~ServeCommandTest() override
    {
        if (tree)
            tree->Stop();
    }

    // Starts the server on a free port and returns that port (0 when it did not start).
    std::uint16_t StartServer(
        std::vector<std::string> args, const std::map<std::string, std::string>& env = {})
    {
        args.insert(args.end(), { "serve", "--port", "0" });
        running = Start(args, env);
        const std::regex portLine("port ([0-9]+)");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            std::smatch match;
            const std::string out = cli::test::ReadWholeFile(running.out);
            if (std::regex_search(out, match, portLine))
                return std::uint16_t(std::stoi(match[1]));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the server did not start: " << cli::test::ReadWholeFile(running.err);
        return 0;
    }
    cli::test::RunResult StopServer()
    {
        ::kill(running.pid, SIGTERM);
        return Wait(running);
    }
    std::string ServeTree()
    {
        served = sim::SimKeyboard::Create(device::kModel5004.vendorId, device::kModel5004.productId);
        tree = std::make_unique<sim::SimHidrawTree>((root / "tree").string());
        tree->AddKeyboard(served);
        std::string error;
        EXPECT_TRUE(tree->Start(&error)) << error;
        return tree->Root();
    }

    Running running;
    std::shared_ptr<sim::SimKeyboard> served;
    std::unique_ptr<sim::SimHidrawTree> tree;
};

TEST_F(ServeCommandTest, TheSimulatedKeyboardsMemoryIsWrittenWhenTheServerEndsBySignal)
{
    const std::uint16_t port = StartServer({ "--simulate=" + state.string() });
    ASSERT_NE(port, 0);
    {
        RawClient client(port);
        ASSERT_EQ(ReadU32(client.Ask(kRequestProtocolVersion, EncodeUint32(3))), 3u);
        ASSERT_TRUE(ControllerServed(client));
        ModeData request = DescribeMode(1, {});
        request.speed = 5; // fastest: speed byte 0
        request.brightness = 1;
        client.Send(kUpdateMode, EncodeModeUpdate(0, request, 3));
        ASSERT_EQ(ReadU32(client.Ask(kRequestControllerCount)), 1u);
    }
    const cli::test::RunResult result = StopServer();
    EXPECT_EQ(result.code, 0) << result.err;
    const auto kept = sim::SimKeyboard::Create(device::kModel5004.vendorId, device::kModel5004.productId);
    ASSERT_TRUE(kept->LoadState(state.string()));
    const std::vector<std::uint8_t> record = kept->LightingRecord(kept->ActiveProfile());
    EXPECT_EQ(record[lighting::RecordOffset::Speed], 0) << result.err;
    EXPECT_EQ(record[lighting::RecordOffset::Brightness], 1);
}

TEST_F(ServeCommandTest, ClientsAreToldWhenTheKeyboardGoesAndComes)
{
    // The client is there before the keyboard, so every notice it gets is one this test
    // caused, and each is seen before the next change is made.
    const std::string root = ServeTree();
    served->Unplug();
    const std::uint16_t port = StartServer({}, { { "VEXLO_HIDRAW_ROOT", root } });
    ASSERT_NE(port, 0);
    RawClient client(port);
    ASSERT_EQ(ReadU32(client.Ask(kRequestProtocolVersion, EncodeUint32(1))), 1u);
    EXPECT_EQ(ReadU32(client.Ask(kRequestControllerCount)), 0u);
    const auto countBecomes = [&](std::uint32_t count) {
        return Eventually([&] { return ReadU32(client.Ask(kRequestControllerCount)) == count; });
    };
    const auto toldAfter = [&](int notices) {
        return Eventually([&] {
            client.Ask(kRequestControllerCount);
            return client.notices > notices;
        });
    };
    for (int round = 0; round < 2; ++round) {
        int notices = client.notices;
        served->Plug();
        EXPECT_TRUE(countBecomes(1)) << round;
        EXPECT_TRUE(toldAfter(notices)) << round;
        notices = client.notices;
        served->Unplug();
        EXPECT_TRUE(countBecomes(0)) << round;
        EXPECT_TRUE(toldAfter(notices)) << round;
        EXPECT_EQ(client.notices, notices + 1) << "one change, one notice";
    }
    EXPECT_EQ(StopServer().code, 0);
}

TEST_F(ServeCommandTest, TheFirstServedFrameKeepsTheKeyboardAsFoundOnce)
{
    const std::uint16_t port = StartServer({}, { { "VEXLO_HIDRAW_ROOT", ServeTree() } });
    ASSERT_NE(port, 0);
    const std::filesystem::path first = root / "data" / "vexlo" / "safety"
        / ("0c45-5004-usb-" + sim::SimHidrawTree::UsbPort(0)) / "first.json";
    RawClient client(port);
    ASSERT_EQ(ReadU32(client.Ask(kRequestProtocolVersion, EncodeUint32(3))), 3u);
    ASSERT_TRUE(ControllerServed(client));
    const auto frame = [&](std::uint8_t red) {
        client.Send(kSetCustomMode);
        client.Send(kUpdateSingleLed, Bytes { 0, 0, 0, 0, red, 0xBB, 0xCC, 0 }); // LED 0, Esc
        return Eventually([&] { return served->KeyColours(served->ActiveProfile())[0] == red; });
    };
    ASSERT_TRUE(frame(0xAA));
    ASSERT_TRUE(std::filesystem::exists(first));
    const std::string kept = cli::test::ReadWholeFile(first);
    // Kept before the frame's first write: the factory's lighting in all three profiles, not
    // the custom mode the frame chose.
    std::size_t asFound = 0;
    for (std::size_t at = kept.find("\"mode\": \"Wave\""); at != std::string::npos;
         at = kept.find("\"mode\": \"Wave\"", at + 1))
        ++asFound;
    EXPECT_EQ(asFound, 3u) << kept.substr(0, 600);
    ASSERT_TRUE(frame(0x11));
    EXPECT_EQ(cli::test::ReadWholeFile(first), kept);
    EXPECT_EQ(StopServer().code, 0);
}

TEST_F(ServeCommandTest, AnAddressThatIsNoNumberIsAUsageError)
{
    const cli::test::RunResult result = Sim({ "serve", "--listen", "localhost", "--port", "0" });
    EXPECT_EQ(result.code, 2);
    EXPECT_NE(result.err.find("not a numeric IPv4 or IPv6 address"), std::string::npos) << result.err;
}

} // namespace
} // namespace vexlo::sdk::test
