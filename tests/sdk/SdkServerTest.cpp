#include "sdk/ServedSdk.h"

#include <atomic>

#include "device/CommandSet.h"
#include "lighting/KeyboardView.h"
#include "lighting/LightingRecord.h"

namespace vexlo::sdk::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class SdkServerTest : public ServedSdkTest {
protected:
    void SetUp() override { Serve(); }
};

TEST_F(SdkServerTest, ABadPacketClosesItsClientOnlyWithALogLine)
{
    Bytes tooManyColours = EncodeUpdateLeds(std::vector<Rgb>(4));
    tooManyColours[4] = 10;
    const auto oversize = EncodeHeader({ 0, kUpdateLeds, kMaxRequestPayload + 1 });
    struct Case {
        const char* what;
        Bytes bytes;
        const char* logged;
    };
    const Case cases[] = {
        { "bad magic", Bytes(kHeaderSize, 'x'), "without the \"ORGB\" header" },
        { "oversize", Bytes(oversize.begin(), oversize.end()), "larger than" },
        { "unknown id", EncodePacket(0, 9999, {}), "unknown packet id 9999" },
        { "malformed", EncodePacket(0, kUpdateLeds, tooManyColours), "malformed packet 1050" },
    };
    RawClient bystander(server->Port());
    ASSERT_EQ(ReadU32(bystander.Ask(kRequestProtocolVersion, EncodeUint32(5))), 5u);
    for (const Case& c : cases) {
        RawClient bad(server->Port());
        ASSERT_TRUE(bad.Connected());
        bad.SendBytes(c.bytes);
        EXPECT_TRUE(bad.ClosedByServer()) << c.what;
        EXPECT_EQ(ReadU32(bystander.Ask(kRequestControllerCount)), 1u) << c.what;
        const std::vector<std::string> lines = Log();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(c.logged) != std::string::npos;
        })) << c.what;
    }
}

// The presence monitor's first probe opens the keyboard for a moment before it tells of the
// attach: a controller counted then would be gone when the client's next request came.
TEST_F(SdkServerTest, TheKeyboardIsServedFromItsAttachToItsRemovalOnly)
{
    RawClient client(server->Port());
    EXPECT_EQ(ReadU32(client.Ask(kRequestControllerCount)), 1u);
    sdkKeyboard->OnRemoved();
    ASSERT_TRUE(link->KeyboardConnected());
    EXPECT_EQ(ReadU32(client.Ask(kRequestControllerCount)), 0u);
    sdkKeyboard->OnAttached(device::kModel5004.vendorId, device::kModel5004.productId, "HID: again");
    EXPECT_EQ(ReadU32(client.Ask(kRequestControllerCount)), 1u);
}

TEST_F(SdkServerTest, TheClientsProtocolVersionIsAnsweredUpToTheServers)
{
    RawClient client(server->Port());
    for (std::uint32_t asked : { 0u, 1u, 3u, 5u, 6u, 1000u })
        EXPECT_EQ(ReadU32(client.Ask(kRequestProtocolVersion, EncodeUint32(asked))), std::min(asked, 5u));
    // A version-0 client asks for the controller without a version and gets the shortest form.
    const Bytes v0 = client.Ask(kRequestControllerData);
    RawClient newer(server->Port());
    const Bytes v5 = newer.Ask(kRequestControllerData, EncodeUint32(5));
    EXPECT_EQ(ReadU32(v0), v0.size());
    EXPECT_LT(v0.size(), v5.size());
}

TEST_F(SdkServerTest, ModeAndKeyColourRequestsReachTheActiveProfile)
{
    keyboard->SetActiveProfile(1);
    RawClient client(server->Port());
    ASSERT_EQ(ReadU32(client.Ask(kRequestProtocolVersion, EncodeUint32(5))), 5u);
    // Static is the sixth code the factory mode list offers; take its index from the list.
    const std::vector<std::uint8_t> status = keyboard->StatusBlock();
    const std::vector<std::uint8_t> codes = ServedModeCodes(
        std::span(status).subspan(device::kStatusModeListOffset, device::kStatusModeListSize));
    const auto at = std::find(codes.begin(), codes.end(), 6);
    ASSERT_NE(at, codes.end());
    ModeData request = DescribeMode(6, {});
    request.brightness = 2;
    request.colourMode = kColourModeSpecific;
    request.colours = { { 0x12, 0x34, 0x56 } };
    client.Send(kUpdateMode, EncodeModeUpdate(std::int32_t(at - codes.begin()), request, 5));
    ASSERT_EQ(ReadU32(client.Ask(kRequestControllerCount)), 1u); // the update was handled before
    const std::vector<std::uint8_t> record = keyboard->LightingRecord(1);
    EXPECT_EQ(record[lighting::RecordOffset::Mode], 6);
    EXPECT_EQ(record[lighting::RecordOffset::Brightness], 2);
    EXPECT_EQ(record[lighting::RecordOffset::Multicolour], 0);
    EXPECT_EQ(Bytes(record.begin() + 5, record.begin() + 8), (Bytes { 0x12, 0x34, 0x56 }));
    const auto factory = sim::SimKeyboard::Create(device::kModel5004.vendorId, device::kModel5004.productId);
    EXPECT_EQ(keyboard->LightingRecord(0), factory->LightingRecord(0)) << "another profile was written";

    client.Send(kSetCustomMode);
    const std::vector<LedSlot> leds = BuildLedLayout(texts);
    std::vector<Rgb> colours(leds.size(), Rgb { 9, 9, 9 });
    colours.back() = { 1, 2, 3 }; // the G keys
    client.Send(kUpdateLeds, EncodeUpdateLeds(colours));
    const Bytes single { 0, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0 }; // LED 0, Esc
    client.Send(kUpdateSingleLed, single);
    ASSERT_EQ(ReadU32(client.Ask(kRequestControllerCount)), 1u);
    EXPECT_EQ(keyboard->LightingRecord(1)[lighting::RecordOffset::Mode], 20);
    const auto colourAt = [&](int slot) {
        const std::vector<std::uint8_t> page = keyboard->KeyColours(1);
        return Bytes(page.begin() + slot * 3, page.begin() + slot * 3 + 3);
    };
    // The frame is written chunk by chunk: wait for the whole of it.
    EXPECT_TRUE(Eventually([&] {
        return colourAt(0) == Bytes { 0xAA, 0xBB, 0xCC }
        && colourAt(lighting::kMacroKeySlot) == Bytes { 1, 2, 3 }
        && colourAt(lighting::kFnSlot) == Bytes { 9, 9, 9 };
    })) << "Esc, G keys, Fn: "
        << int(colourAt(0)[0]) << ", " << int(colourAt(lighting::kMacroKeySlot)[0]) << ", "
        << int(colourAt(lighting::kFnSlot)[0]);
    EXPECT_EQ(keyboard->WritesOutsideTransaction(), 0u);
}

TEST_F(SdkServerTest, AnotherProgramGetsItsTurnBetweenFrames)
{
    // A second program on the same node, as the window is: it waits at most a second, far
    // less than the stream lasts, so a keyboard held from frame to frame would fail it.
    auto otherBackend = device::hidraw::MakeHidrawBackend(tree->Root());
    device::DeviceLink other(*otherBackend);
    device::PresenceState otherPresence;
    device::PresenceMonitor monitor(other, otherPresence, sink);
    monitor.SetAttachReads(false);
    monitor.PresenceStep();
    ASSERT_TRUE(other.KeyboardConnected());
    other.SetInterfaceWaitMs(1000);

    RawClient client(server->Port());
    const std::size_t ledCount = BuildLedLayout(texts).size();
    std::atomic<bool> streaming { true };
    std::thread visualizer([&] {
        for (std::uint8_t n = 0; streaming.load(); ++n)
            client.Send(kUpdateLeds, EncodeUpdateLeds(std::vector<Rgb>(ledCount, Rgb { n, n, n })));
    });
    std::vector<int> results;
    for (int i = 0; i < 30; ++i) {
        std::array<std::uint8_t, device::kStatusBlockSize> status {};
        results.push_back(device::CmdGetStatus(other, status));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    streaming.store(false);
    visualizer.join();
    other.CommandDevice().Close();
    EXPECT_EQ(results, std::vector<int>(30, device::kCommandOk));
    EXPECT_GT(sdkKeyboard->FrameCounts().written, 1u);
    EXPECT_LT(sdkKeyboard->FrameCounts().written, sdkKeyboard->FrameCounts().submitted);
}

} // namespace
} // namespace vexlo::sdk::test
