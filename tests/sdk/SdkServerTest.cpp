// SPDX-License-Identifier: GPL-3.0-or-later

#include "sdk/ServedSdk.h"

#include <fcntl.h>
#include <sys/resource.h>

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

namespace vexlo::sdk::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The active mode index of a protocol-5 controller description.
std::int32_t ActiveModeOf(const Bytes& data)
{
    std::size_t at = 8; // data size, type
    for (int text = 0; text < 6; ++text) // name, vendor, description, version, serial, location
        at += 2 + (std::size_t(data.at(at)) | std::size_t(data.at(at + 1)) << 8);
    at += 2; // mode count
    return std::int32_t(ReadU32(data, at));
}

class SdkServerServingTest : public ServedSdkTest {
protected:
    void SetUp() override { Serve(); }
};

TEST_F(SdkServerServingTest, AControllerThatDoesNotExistIsAnsweredWithoutData)
{
    RawClient client(server->Port());
    ASSERT_EQ(ReadU32(client.Ask(kRequestProtocolVersion, EncodeUint32(5))), 5u);
    for (const std::uint32_t index : { 1u, 7u, 0xFFFFFFFFu }) {
        client.Send(kRequestControllerData, EncodeUint32(5), index);
        const std::optional<Packet> answer = client.Receive();
        ASSERT_TRUE(answer) << "no answer for controller " << index;
        EXPECT_EQ(answer->header.id, kRequestControllerData);
        EXPECT_EQ(answer->header.deviceIndex, index);
        EXPECT_TRUE(answer->payload.empty());
    }
    sdkKeyboard->OnRemoved();
    client.Send(kRequestControllerData, EncodeUint32(5), 0);
    const std::optional<Packet> gone = client.Receive();
    ASSERT_TRUE(gone) << "no answer once the keyboard went";
    EXPECT_TRUE(gone->payload.empty());
}

// A client's name reaches the log, where a terminal would act on escapes and a line break
// would forge a line of its own.
TEST_F(SdkServerServingTest, AClientsNameIsLoggedPrintableAndShort)
{
    RawClient client(server->Port());
    std::string name = "evil\x1b[2J\nserver stopped\r";
    name += std::string(500, 'x');
    Bytes payload(name.begin(), name.end());
    payload.push_back(0);
    client.Send(kSetClientName, payload);
    ASSERT_EQ(ReadU32(client.Ask(kRequestControllerCount)), 1u); // the name was handled before
    const std::string line = LogLineWith("named itself");
    ASSERT_FALSE(line.empty());
    EXPECT_NE(line.find("evil?[2J?server stopped?xxx"), std::string::npos) << line;
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) << line;
    EXPECT_LT(line.size(), SdkServer::kMaxNameShown + 80) << line;
}

// The description is served from memory, read again after a client's mode write and when
// the server hears that someone else changed the lighting (the keyboard's own keys, the
// window).
TEST_F(SdkServerServingTest, TheServedDescriptionFollowsTheLighting)
{
    RawClient client(server->Port());
    ASSERT_EQ(ReadU32(client.Ask(kRequestProtocolVersion, EncodeUint32(5))), 5u);
    const std::vector<std::uint8_t> status = keyboard->StatusBlock();
    const std::vector<std::uint8_t> codes = ServedModeCodes(
        std::span(status).subspan(device::kStatusModeListOffset, device::kStatusModeListSize));
    const auto indexOf = [&](std::uint8_t code) {
        return std::int32_t(std::find(codes.begin(), codes.end(), code) - codes.begin());
    };
    const std::int32_t wave = indexOf(3);
    const std::int32_t breathing = indexOf(2);
    ASSERT_LT(std::size_t(wave), codes.size());
    ASSERT_LT(std::size_t(breathing), codes.size());
    client.Send(kUpdateMode, EncodeModeUpdate(wave, DescribeMode(3, {}), 5));
    EXPECT_EQ(ActiveModeOf(client.Ask(kRequestControllerData, EncodeUint32(5))), wave);

    const std::size_t record = std::size_t(keyboard->ActiveProfile()) * lighting::kLightingRecordSize;
    const std::uint8_t breathingCode = 2;
    ASSERT_TRUE(keyboard->SetParameters(record + lighting::RecordOffset::Mode, std::span(&breathingCode, 1)));
    server->NotifyLightingChanged();
    EXPECT_EQ(ActiveModeOf(client.Ask(kRequestControllerData, EncodeUint32(5))), breathing);
}

// The server's loop driven turn by turn by the test, to count what happens in a turn.
class SdkServerTurnTest : public ServedSdkTest {
protected:
    void SetUp() override { Serve(60, false); }
};

// One write of 4,096 controller-data requests (the version-0 form: a bare 16-byte header)
// from a client that reads nothing. The other client's request is answered in the first
// turn that reads it, after at most one turn's worth of the flood; the flooder's unread
// answers never pass the cap, it is closed there with a log line, and what it held is freed.
TEST_F(SdkServerTurnTest, AFloodFromOneClientDelaysAnotherByOneTurnAtMostAndIsCappedInMemory)
{
    RawClient flooder(server->Port());
    RawClient other(server->Port());
    ASSERT_TRUE(flooder.Connected());
    ASSERT_TRUE(other.Connected());
    // The description is read and kept before the flood, so the flood's requests are
    // answered at once (none waits for the keyboard).
    other.Send(kRequestControllerData);
    for (int turn = 0; turn < 100 && !other.Readable(); ++turn)
        ASSERT_TRUE(server->Turn(-1, 5000));
    ASSERT_TRUE(other.Receive());
    const std::uint64_t handledFirst = server->GetCounters().packetsHandled;
    Bytes flood;
    for (int i = 0; i < 4096; ++i) {
        const Bytes request = EncodePacket(0, kRequestControllerData, {});
        flood.insert(flood.end(), request.begin(), request.end());
    }
    ASSERT_EQ(flood.size(), 64u * 1024u);
    // All of it leaves in one write, before the server's loop turns at all.
    flooder.SetSendBuffer(256 * 1024);
    flooder.SendBytes(flood);
    other.Send(kRequestControllerCount);

    std::uint64_t turnsToAnswer = 0;
    SdkServer::Counters atAnswer;
    for (std::uint64_t turn = 1; turn <= 20 && turnsToAnswer == 0; ++turn) {
        ASSERT_TRUE(server->Turn(-1, 5000));
        if (other.Readable()) {
            turnsToAnswer = turn;
            atAnswer = server->GetCounters();
        }
    }
    ASSERT_NE(turnsToAnswer, 0u) << "the other client was not answered";
    EXPECT_EQ(turnsToAnswer, 1u);
    EXPECT_LE(atAnswer.packetsHandled - handledFirst, SdkServer::kPacketsPerTurn + 1)
        << "more of the flood was served before it than one turn's worth";
    EXPECT_EQ(atAnswer.clients, 2u) << "the flood was worked off to the cap before the other was served";
    EXPECT_LT(atAnswer.peakPendingBytes, SdkServer::kMaxPendingBytes / 4);
    EXPECT_EQ(ReadU32(other.Receive()->payload), 1u);

    for (int turn = 0; turn < 100000 && LogLineWith("does not read its answers").empty(); ++turn) {
        ASSERT_TRUE(server->Turn(-1, 5000));
        ASSERT_LE(server->GetCounters().peakPendingBytes, SdkServer::kMaxPendingBytes);
    }
    EXPECT_FALSE(LogLineWith("does not read its answers").empty());
    const SdkServer::Counters after = server->GetCounters();
    EXPECT_EQ(after.clients, 1u);
    EXPECT_EQ(after.pendingBytes, 0u) << "the closed client's answers were kept";
    EXPECT_GT(after.peakPendingBytes, SdkServer::kMaxPendingBytes / 2) << "the cap was never approached";

    // The other client is served as before.
    other.Send(kRequestControllerCount);
    for (int turn = 0; turn < 20 && !other.Readable(); ++turn)
        ASSERT_TRUE(server->Turn(-1, 5000));
    EXPECT_EQ(ReadU32(other.Receive()->payload), 1u);
}

} // namespace
} // namespace vexlo::sdk::test

namespace vexlo::sdk::test {
namespace {

// A server without a keyboard: enough for what happens before any request.
class NoKeyboard : public ControllerSource {
public:
    std::uint32_t ControllerCount() override { return 0; }
    std::optional<ControllerDescription> Describe() override
    {
        ++describes;
        return std::nullopt;
    }
    bool UpdateMode(std::int32_t, const ModeData&, bool) override { return false; }
    bool SetCustomMode() override { return false; }
    void SetLedColours(std::size_t, std::span<const Rgb>) override { }
    std::vector<Rgb> LedColours() override { return {}; }

    std::atomic<int> describes { 0 }; // witness that the server's worker thread runs
};

// Takes every descriptor the process may open until destroyed.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp()
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            held_.push_back(fd);
    }
    ~DescriptorsUsedUp()
    {
        for (const int fd : held_)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorsUsedUp(const DescriptorsUsedUp&) = delete;
    DescriptorsUsedUp& operator=(const DescriptorsUsedUp&) = delete;

private:
    rlimit saved_ {};
    std::vector<int> held_;
};

// A connection waiting to be accepted keeps the listener readable: a server that tried again
// at once would spin for as long as the descriptors are used up.
TEST(SdkServerAcceptTest, RunningOutOfDescriptorsPausesAcceptingInsteadOfSpinning)
{
    NoKeyboard source;
    std::vector<std::string> lines;
    SdkServer server(source, [&](std::string_view line) { lines.emplace_back(line); });
    std::string error;
    ASSERT_TRUE(server.Listen("127.0.0.1", 0, &error)) << error;
    RawClient client(server.Port());
    ASSERT_TRUE(client.Connected());
    // The worker thread has started before the descriptors go: the sanitizers' runtime needs
    // some for a thread's start.
    ASSERT_TRUE(Eventually([&] { return source.describes.load() > 0; }));
    {
        const DescriptorsUsedUp full;
        for (int turn = 0; turn < 10; ++turn)
            ASSERT_TRUE(server.Turn(-1, 0));
        EXPECT_EQ(server.GetCounters().acceptFailures, 1u);
        EXPECT_EQ(server.GetCounters().clients, 0u);
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("cannot accept a client (Too many open files)"), std::string::npos)
        << lines.front();
    // Accepted once the pause is over.
    for (int turn = 0; turn < 100 && server.GetCounters().clients == 0; ++turn)
        ASSERT_TRUE(server.Turn(-1, 1000));
    EXPECT_EQ(server.GetCounters().clients, 1u);
    EXPECT_EQ(server.GetCounters().acceptFailures, 1u);
}

} // namespace
} // namespace vexlo::sdk::test
