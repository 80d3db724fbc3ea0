// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/SimKeyboard.h"
#include "sim/SimDescriptors.h"

#include "device/CommandProtocol.h"
#include "device/Commands.h"
#include "device/KeyboardIds.h"
#include "device/ReportDescriptor.h"
#include "keys/KeyTables.h"
#include "keys/KeymapCodec.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>
#include <unistd.h>

namespace vexlo::sim {
namespace {

namespace dev = vexlo::device;

// Waits until `count` calls of the keyboard's ports sleep; false after 5 s.
bool SleepingCallsReach(const SimKeyboard& keyboard, std::size_t count)
{
    // The deadline uses the steady clock, so a change of the system time can neither cut the wait
    // short nor stretch it. Tests call this before they unlock or unplug: without it the other
    // thread might not be blocked yet, and the wake-up they mean to check would never take place.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (keyboard.SleepingCalls() < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Talks to the firmware model through one command port, frame by frame.
class Firmware : public ::testing::Test {
protected:
    std::vector<uint8_t> Exchange(const dev::ReportFrame& request)
    {
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. After a
        // failed write the read still runs.
        EXPECT_TRUE(port->Write(request));
        std::vector<uint8_t> reply;
        // An empty vector is the one sign for "no reply", whatever Read left in it.
        if (!port->Read(reply, 200))
            reply.clear();
        return reply;
    }
    uint8_t StatusOf(const dev::ReportFrame& request)
    {
        const std::vector<uint8_t> reply = Exchange(request);
        // Byte 7 of a reply is the status. 0x42 is none of the statuses these tests expect (0x00,
        // 0xFE, 0xFF), so a missing or short reply fails the comparison instead of passing for a
        // real answer.
        return reply.size() == 64 ? reply[7] : 0x42;
    }

    // The order of these two members matters: they are initialised from top to bottom, and the
    // port is opened on the keyboard. GoogleTest builds a new fixture for each test, so counters
    // and planned faults start afresh.
    std::shared_ptr<SimKeyboard> keyboard = SimKeyboard::Create();
    std::unique_ptr<SimPort> port = keyboard->OpenPort(SimInterface::Command);
};

TEST_F(Firmware, RefusedRequestsAndTheirStatus)
{
    dev::ReportFrame badChecksum = dev::BuildRequest(dev::CMD_GET_STATUS, 44, 0);
    // The bit is flipped after the frame was built, so checksum and contents no longer agree.
    badChecksum[1] ^= 1;
    const std::array<uint8_t, 56> data {};
    const uint32_t macroEnd = keyboard->MacroCapacity();
    // Several rows come in pairs around a limit, where address plus length decides. A factory map
    // has 378 bytes: 336 + 42 = 378 just fits, 336 + 43 = 379 does not. The key maps of the three
    // profiles follow each other, so profile 2 starts at 2 * 378 = 756. The status block has 44
    // bytes, so reading 44 from address 1 runs one byte over.
    const struct {
        const char* what;
        dev::ReportFrame request;
        uint8_t status;
    } cases[] = {
        { "status read", dev::BuildRequest(dev::CMD_GET_STATUS, 44, 0), 0x00 },
        { "bad checksum", badChecksum, 0xFF },
        { "unknown command 11", dev::BuildRequest(11, 0, 0), 0xFF },
        { "unknown command 16", dev::BuildRequest(16, 0, 0), 0xFF },
        { "length over 56", dev::BuildRequest(dev::CMD_WRITE_PARAMS, 57, 0, data), 0xFE },
        { "status past its end", dev::BuildRequest(dev::CMD_GET_STATUS, 44, 1), 0xFE },
        { "last parameter record, 56 bytes", dev::BuildRequest(dev::CMD_READ_PARAMS, 56, 84), 0x00 },
        { "parameters past the area", dev::BuildRequest(dev::CMD_READ_PARAMS, 56, 250), 0xFE },
        { "macro area end", dev::BuildRequest(dev::CMD_READ_MACROS, 1, static_cast<uint16_t>(macroEnd - 1)),
            0x00 },
        { "past macro area",
            dev::BuildRequest(dev::CMD_WRITE_MACROS, 2, static_cast<uint16_t>(macroEnd - 1), data), 0xFE },
        { "factory key map end", dev::BuildRequest(dev::CMD_READ_DEFAULT_KEYMAP, 42, 336), 0x00 },
        { "past factory key map", dev::BuildRequest(dev::CMD_READ_DEFAULT_KEYMAP, 43, 336), 0xFE },
        { "key map of profile 2", dev::BuildRequest(dev::CMD_READ_KEYMAP, 42, 756 + 336), 0x00 },
        { "past key maps", dev::BuildRequest(dev::CMD_READ_KEYMAP, 43, 756 + 336), 0xFE },
        { "key colours past the area", dev::BuildRequest(dev::CMD_WRITE_KEY_COLOURS, 3, 1535, data), 0xFE },
    };
    // The text of the row is added to a failure, and EXPECT lets the remaining rows run.
    for (const auto& c : cases)
        EXPECT_EQ(StatusOf(c.request), c.status) << c.what;
}

TEST_F(Firmware, RefusedWriteChangesNothing)
{
    const std::vector<uint8_t> before = keyboard->MacroArea();
    std::array<uint8_t, 56> data {};
    // A fill other than zero makes a partly applied write show even where the area holds zeros.
    data.fill(0x99);
    // The first 10 of the 56 bytes would still fit and 46 would not. The request has to be refused
    // as a whole, not cut off at the end of the area.
    const uint16_t address = static_cast<uint16_t>(keyboard->MacroCapacity() - 10);
    EXPECT_EQ(StatusOf(dev::BuildRequest(dev::CMD_WRITE_MACROS, 56, address, data)), 0xFE);
    dev::ReportFrame corrupted = dev::BuildRequest(dev::CMD_WRITE_MACROS, 56, 0, data);
    // Address 0 and length 56 are acceptable here, which leaves the checksum as the only reason
    // for a refusal.
    corrupted[2] ^= 0x80;
    EXPECT_EQ(StatusOf(corrupted), 0xFF);
    EXPECT_EQ(keyboard->MacroArea(), before);
}

TEST_F(Firmware, ReportOfAnotherIdIsNotAnswered)
{
    dev::ReportFrame request = dev::BuildRequest(dev::CMD_GET_STATUS, 44, 0);
    // Byte 0 is the report id, which is 4 in the replies. With another id the write itself
    // succeeds and the request is counted, but no reply comes, not even one with an error status.
    request[0] = 5;
    EXPECT_TRUE(Exchange(request).empty());
    EXPECT_EQ(keyboard->RequestCount(), 1u);
}

TEST_F(Firmware, ReplyEchoesTheRequestAndCarriesTheData)
{
    const std::vector<uint8_t> reply = Exchange(dev::BuildRequest(dev::CMD_GET_STATUS, 44, 0));
    // ASSERT ends the test here, since the lines below index into the reply.
    ASSERT_EQ(reply.size(), 64u);
    EXPECT_EQ(reply[0], 4);
    EXPECT_EQ(reply[3], dev::CMD_GET_STATUS);
    EXPECT_EQ(reply[4], 44);
    const std::vector<uint8_t> status = keyboard->StatusBlock();
    // The data follows the 8 header bytes, so the 44 status bytes stand at 8 to 51 of the reply.
    EXPECT_TRUE(std::equal(status.begin(), status.end(), reply.begin() + 8));
    EXPECT_EQ(status[dev::kStatusMacroCapacityOffset], SimKeyboard::kDefaultMacroCapacityUnits);
    EXPECT_EQ(status[dev::kStatusModeListOffset], 1);
}

TEST_F(Firmware, StatusWriteTakesOnlyTheSettingsBytes)
{
    std::vector<uint8_t> block = keyboard->StatusBlock();
    // Two of the changed bytes, the first one and the active profile, are settings and must be
    // taken over. The other three describe the device and must keep their values, although the
    // write as a whole is answered with 0x00.
    block[0] = 0x11;
    block[dev::kStatusActiveProfileOffset] = 2;
    block[dev::kStatusFirmwareOffset] = 0x99;
    block[dev::kStatusMacroCapacityOffset] = 1;
    block[dev::kStatusModeListOffset] = 0;
    EXPECT_EQ(StatusOf(dev::BuildRequest(dev::CMD_SET_STATUS, 44, 0, block)), 0x00);
    const std::vector<uint8_t> after = keyboard->StatusBlock();
    EXPECT_EQ(after[0], 0x11);
    EXPECT_EQ(keyboard->ActiveProfile(), 2);
    EXPECT_EQ(keyboard->FirmwareVersion(), SimKeyboard::kDefaultFirmwareVersion);
    EXPECT_EQ(after[dev::kStatusMacroCapacityOffset], SimKeyboard::kDefaultMacroCapacityUnits);
    EXPECT_EQ(after[dev::kStatusModeListOffset], 1);

    // Profiles run from 0 to 2. A 3 gets the entire write refused, and profile 2 from the write
    // before stays active.
    block[dev::kStatusActiveProfileOffset] = 3;
    EXPECT_EQ(StatusOf(dev::BuildRequest(dev::CMD_SET_STATUS, 44, 0, block)), 0xFE);
    EXPECT_EQ(keyboard->ActiveProfile(), 2);
}

TEST_F(Firmware, WritesOutsideATransactionAreCounted)
{
    const std::array<uint8_t, 1> value { 1 };
    // Only the side effect counts here. StatusOf still reads the reply, so none is left in the
    // port for the next exchange.
    StatusOf(dev::BuildRequest(dev::CMD_WRITE_PARAMS, 1, 0, value));
    EXPECT_EQ(keyboard->WritesOutsideTransaction(), 1u);
    StatusOf(dev::BuildRequest(dev::CMD_BEGIN, 0, 0));
    StatusOf(dev::BuildRequest(dev::CMD_WRITE_PARAMS, 1, 0, value));
    StatusOf(dev::BuildRequest(dev::CMD_END, 0, 0));
    // The count stays at 1 because the second write stood between BEGIN and END.
    EXPECT_EQ(keyboard->WritesOutsideTransaction(), 1u);
}

TEST_F(Firmware, LatencyAndLateRepliesKeepArrivalOrder)
{
    // Only the next reply is held back, by 80 ms. The status request goes out first, yet the reply
    // to BEGIN arrives before its reply. DiscardPending is then called while the late reply is
    // still under way, and must neither count nor remove it.
    keyboard->DelayReplies(1, 80);
    ASSERT_TRUE(port->Write(dev::BuildRequest(dev::CMD_GET_STATUS, 44, 0)));
    ASSERT_TRUE(port->Write(dev::BuildRequest(dev::CMD_BEGIN, 0, 0)));
    std::vector<uint8_t> reply;
    ASSERT_TRUE(port->Read(reply, 1000));
    EXPECT_EQ(reply[3], dev::CMD_BEGIN) << "the punctual reply passes the late one";
    EXPECT_EQ(port->DiscardPending(), 0u) << "a reply still on its way is not discarded";
    ASSERT_TRUE(port->Read(reply, 1000));
    EXPECT_EQ(reply[3], dev::CMD_GET_STATUS);

    // Unlike the single delay above, this holds for replies in general. A timeout of 0 makes Read
    // look once without waiting.
    keyboard->SetLatencyMs(50);
    ASSERT_TRUE(port->Write(dev::BuildRequest(dev::CMD_BEGIN, 0, 0)));
    EXPECT_FALSE(port->Read(reply, 0)) << "not due yet";
    EXPECT_TRUE(port->Read(reply, 1000));
}

TEST_F(Firmware, FaultsCountRequestsAndRunOut)
{
    // The first request is answered, the second gets no reply, and the third is answered again
    // because the fault is used up. The dropped reply costs Exchange its full read timeout.
    keyboard->DropReplies(1, 1);
    EXPECT_EQ(StatusOf(dev::BuildRequest(dev::CMD_BEGIN, 0, 0)), 0x00);
    EXPECT_TRUE(Exchange(dev::BuildRequest(dev::CMD_BEGIN, 0, 0)).empty());
    EXPECT_EQ(StatusOf(dev::BuildRequest(dev::CMD_BEGIN, 0, 0)), 0x00);

    // The next two replies carry the given status, after which the normal one returns.
    keyboard->FailReplies(2, 0xFF);
    EXPECT_EQ(StatusOf(dev::BuildRequest(dev::CMD_BEGIN, 0, 0)), 0xFF);
    EXPECT_EQ(StatusOf(dev::BuildRequest(dev::CMD_BEGIN, 0, 0)), 0xFF);
    EXPECT_EQ(StatusOf(dev::BuildRequest(dev::CMD_BEGIN, 0, 0)), 0x00);

    // This fault shows in the result of Write itself, not in a reply.
    keyboard->FailWrites(1);
    EXPECT_FALSE(port->Write(dev::BuildRequest(dev::CMD_BEGIN, 0, 0)));
    EXPECT_TRUE(port->Write(dev::BuildRequest(dev::CMD_BEGIN, 0, 0)));
}

TEST(SimKeyboard, RepliesGoToEveryCommandPortButNotTheEventPort)
{
    auto keyboard = SimKeyboard::Create();
    auto first = keyboard->OpenPort(SimInterface::Command);
    auto second = keyboard->OpenPort(SimInterface::Command);
    auto events = keyboard->OpenPort(SimInterface::Event);
    // One request is written, and each command port gets its own copy of the reply: reading it
    // from the first port does not take it from the second.
    ASSERT_TRUE(first->Write(dev::BuildRequest(dev::CMD_BEGIN, 0, 0)));
    std::vector<uint8_t> report;
    EXPECT_TRUE(first->Read(report, 100));
    EXPECT_TRUE(second->Read(report, 100));
    // Both command ports have had their reply by now, so a look without waiting is enough to show
    // that the event port got none.
    EXPECT_FALSE(events->Read(report, 0));
    EXPECT_FALSE(events->Write(dev::BuildRequest(dev::CMD_BEGIN, 0, 0)));
}

TEST(SimKeyboard, OneNodeCarriesBothCollectionsAndEveryReportOfEither)
{
    auto keyboard = SimKeyboard::Create();
    keyboard->SetNodeLayout(SimNodeLayout::OneNode);
    const auto descriptor = dev::ReportDescriptor::Parse(keyboard->NodeDescriptor(SimInterface::Command));
    ASSERT_TRUE(descriptor.has_value());
    // ASSERT guards the indexing below. The order is part of the check: the consumer page comes
    // first, the vendor-defined page second.
    ASSERT_EQ(descriptor->Collections().size(), 2u);
    EXPECT_EQ(descriptor->Collections()[0].usagePage, 0x000C);
    EXPECT_EQ(descriptor->Collections()[1].usagePage, 0xFF1C);
    EXPECT_EQ(keyboard->NodeDescriptor(SimInterface::Event), keyboard->NodeDescriptor(SimInterface::Command));

    auto command = keyboard->OpenPort(SimInterface::Command);
    auto events = keyboard->OpenPort(SimInterface::Event);
    // This has to be on before the request is written, as the media key reports are sent around
    // its reply.
    keyboard->SetMediaKeysDuringReplies(true);
    ASSERT_TRUE(command->Write(dev::BuildRequest(dev::CMD_GET_STATUS, 44, 0)));
    // Media key pressed, the reply, media key released: on both ports of the node.
    for (SimPort* port : { command.get(), events.get() }) {
        std::vector<uint8_t> report;
        ASSERT_TRUE(port->Read(report, 100));
        // Report id 3, then the 16-bit key value with its low byte first. The release has the same
        // form with value 0.
        EXPECT_EQ(report, (std::vector<uint8_t> { 3, 0xCD, 0x00 }));
        ASSERT_TRUE(port->Read(report, 100));
        EXPECT_EQ(report.size(), 64u);
        EXPECT_EQ(report[3], dev::CMD_GET_STATUS);
        ASSERT_TRUE(port->Read(report, 100));
        EXPECT_EQ(report, (std::vector<uint8_t> { 3, 0x00, 0x00 }));
    }
    // With separate nodes the event port refuses writes; here it belongs to the same node as the
    // command port.
    EXPECT_TRUE(events->Write(dev::BuildRequest(dev::CMD_BEGIN, 0, 0))) << "one node takes writes";
}

TEST(SimKeyboard, TheNodeLockIsHeldByOnePortAtATime)
{
    auto keyboard = SimKeyboard::Create();
    auto first = keyboard->OpenPort(SimInterface::Command);
    auto second = keyboard->OpenPort(SimInterface::Command);
    auto events = keyboard->OpenPort(SimInterface::Event);
    ASSERT_TRUE(first->Lock(0));
    EXPECT_TRUE(first->Lock(0)) << "held already";
    // The second port waits briefly and gives up, as the first still holds the lock.
    EXPECT_FALSE(second->Lock(20));
    EXPECT_TRUE(events->Lock(0)) << "the event node has a lock of its own";

    // A waiting Lock gets it when the holder lets go; closing lets go as well.
    auto waiting = std::async(std::launch::async, [&] { return second->Lock(-1); });
    // The second port must really be waiting before the unlock. Otherwise it might just find a
    // free lock, and the wake-up would go untested.
    ASSERT_TRUE(SleepingCallsReach(*keyboard, 1));
    first->Unlock();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    // The lock has passed to the second port, so its former holder has to queue like any other.
    EXPECT_FALSE(first->Lock(0));
    second->Close();
    EXPECT_TRUE(first->Lock(0));
    keyboard->Unplug();
    // The first port held the lock up to the unplugging, but "held already" no longer counts on a
    // dead port.
    EXPECT_FALSE(first->Lock(0));
}

TEST(SimKeyboard, KeyboardSideActionsSendEvents)
{
    auto keyboard = SimKeyboard::Create();
    auto events = keyboard->OpenPort(SimInterface::Event);
    // Read before any key is pressed. Record 1 is the right one because the first profile key
    // press moves from profile 0 to 1, and the lighting key acts on the active profile.
    const uint8_t brightness = keyboard->LightingRecord(1)[1];

    keyboard->PressProfileKey();
    keyboard->PressLightingKey();
    // An arbitrary event value, sent with its low byte first: 0x1811 arrives as 0x11, 0x18.
    keyboard->SendEvent(0x1811);
    keyboard->PressProfileKey();
    keyboard->PressProfileKey();

    const std::vector<std::vector<uint8_t>> expected { { 3, 0x02, 0x04 }, { 3, 0x01, 0x04 },
        { 3, 0x11, 0x18 }, { 3, 0x02, 0x04 }, { 3, 0x02, 0x04 } };
    // The events were all sent before the first read, so this also shows that the port queues them
    // and keeps their order.
    for (const auto& e : expected) {
        std::vector<uint8_t> report;
        ASSERT_TRUE(events->Read(report, 100));
        EXPECT_EQ(report, e);
    }
    EXPECT_EQ(keyboard->ActiveProfile(), 0) << "three presses go round";
    // Brightness runs from 0 to 5 and wraps: 4 becomes 5, and 5 becomes 0.
    EXPECT_EQ(keyboard->LightingRecord(1)[1], brightness >= 5 ? 0 : brightness + 1)
        << "the lighting key changes the active profile's brightness";
}

TEST(SimKeyboard, UnplugWakesReadersAndKeepsMemory)
{
    auto keyboard = SimKeyboard::Create();
    const std::array<uint8_t, 2> bytes { 7, 8 };
    ASSERT_TRUE(keyboard->SetMacroArea(100, bytes));
    std::vector<bool> seen;
    // The observer is not called on registration, only on changes. The list therefore ends as
    // false for the unplugging and true for the plugging.
    keyboard->AddPlugObserver([&](bool plugged) { seen.push_back(plugged); });

    auto port = keyboard->OpenPort(SimInterface::Event);
    auto reading = std::async(std::launch::async, [&] {
        std::vector<uint8_t> report;
        // A timeout of -1 waits without limit. No event is sent in this test, so only the
        // unplugging can end the call.
        return port->Read(report, -1);
    });
    ASSERT_TRUE(SleepingCallsReach(*keyboard, 1));
    keyboard->Unplug();
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(reading.get());
    // No port can be opened while the keyboard is unplugged; the result is null.
    EXPECT_EQ(keyboard->OpenPort(SimInterface::Command), nullptr);

    keyboard->Plug();
    EXPECT_TRUE(port->IsClosed()) << "a port of the earlier plug stays dead";
    EXPECT_NE(keyboard->OpenPort(SimInterface::Command), nullptr);
    // The two bytes were stored from address 100, so 101 holds the second one, 8.
    EXPECT_EQ(keyboard->MacroArea()[101], 8);
    EXPECT_EQ(seen, (std::vector<bool> { false, true }));
}

TEST(SimKeyboard, FactoryKeyMapIsFullForBothModels)
{
    // The braces form an initializer list, which needs one common tuple type; the u suffix gives
    // both lengths the same type.
    for (const auto& [vendor, product, length] :
        { std::tuple { device::kModel5004.vendorId, device::kModel5004.productId, 378u },
            std::tuple { device::kModel5000.vendorId, device::kModel5000.productId, 384u } }) {
        auto keyboard = SimKeyboard::Create(static_cast<uint16_t>(vendor), static_cast<uint16_t>(product));
        const std::vector<uint8_t> factory = keyboard->FactoryKeymap();
        // The copy below has no bounds check of its own, so a wrong length has to stop the test
        // here.
        ASSERT_EQ(factory.size(), length);
        keys::KeymapBuffer block {};
        std::copy(factory.begin(), factory.end(), block.begin());

        // Collects the key codes that the map assigns to its slots. The same 126 slots are looked
        // at for both models, and each main key and macro key must turn up somewhere among them,
        // in whatever slot.
        std::set<keys::KeyCode> named;
        for (int slot = 0; slot < 126; ++slot)
            named.insert(keys::KeyCodeOfDeviceValue(keys::SlotValue(block, slot)));
        for (const keys::MainKey& key : keys::MainKeyList)
            EXPECT_TRUE(named.count(key.code)) << "key 0x" << std::hex << key.code;
        // Macro key codes are consecutive: key 1 is 0x200 and key 18 is 0x211.
        for (int n = 1; n <= 18; ++n)
            EXPECT_TRUE(named.count(static_cast<keys::KeyCode>(0x1FF + n))) << "macro key " << n;
        for (int profile = 0; profile < 3; ++profile)
            EXPECT_EQ(keyboard->Keymap(profile), factory) << "profiles start as the factory map";
    }
}

TEST(SimKeyboard, ReportDescriptorsParseToTheKeyboardInterfaces)
{
    const auto command = dev::ReportDescriptor::Parse(CommandReportDescriptor());
    ASSERT_TRUE(command);
    const dev::HidCaps caps = command->Capabilities();
    EXPECT_EQ(caps.UsagePage, 0xFF1C);
    EXPECT_EQ(caps.Usage, 0x92);
    // Both lengths match the 64-byte frames the command port exchanges, whose first byte is the
    // report id.
    EXPECT_EQ(caps.InputReportByteLength, 64);
    EXPECT_EQ(caps.OutputReportByteLength, 64);

    const auto event = dev::ReportDescriptor::Parse(EventReportDescriptor());
    ASSERT_TRUE(event);
    EXPECT_EQ(event->Capabilities().UsagePage, 0x000C);
    EXPECT_EQ(event->Capabilities().Usage, 0x0001);
    EXPECT_EQ(event->Capabilities().InputReportByteLength, SimKeyboard::kEventReportSize);
    EXPECT_EQ(event->Capabilities().NumberInputButtonCaps, 1);
}

class SimState : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time from sharing a directory,
        // which TearDown would delete under the other one.
        dir = std::filesystem::temp_directory_path() / ("vexlo-simstate-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(SimState, MemorySurvivesARestart)
{
    auto keyboard = SimKeyboard::Create(device::kModel5000.vendorId, device::kModel5000.productId);
    // One unit stands for 128 bytes, so 10 units give the 1280 checked below.
    keyboard->SetMacroCapacityUnits(10);
    keyboard->SetActiveProfile(2);
    const std::array<uint8_t, 3> bytes { 1, 2, 3 };
    keyboard->SetMacroArea(5, bytes);
    keyboard->SetKeymap(1, bytes);
    const std::string path = (dir / "state.bin").string();
    ASSERT_TRUE(keyboard->SaveState(path));

    // It has to be the same model, since a state of another model is refused.
    auto restarted = SimKeyboard::Create(device::kModel5000.vendorId, device::kModel5000.productId);
    ASSERT_TRUE(restarted->LoadState(path));
    // Comparing the serialized form covers the macro area and key map as well, without naming them
    // one by one.
    EXPECT_EQ(restarted->SerializeState(), keyboard->SerializeState());
    EXPECT_EQ(restarted->ActiveProfile(), 2);
    EXPECT_EQ(restarted->MacroCapacity(), 1280u);

    // A memory kept by an older firmware does not bring its version back.
    keyboard->SetFirmwareVersion(0x0105);
    ASSERT_TRUE(keyboard->SaveState(path));
    ASSERT_TRUE(restarted->LoadState(path));
    // The file now holds 0x0105, yet the restarted keyboard keeps the version it was created with.
    EXPECT_EQ(restarted->FirmwareVersion(), SimKeyboard::kDefaultFirmwareVersion);
}

TEST_F(SimState, DamagedOrForeignFilesChangeNothing)
{
    auto keyboard = SimKeyboard::Create();
    const std::vector<uint8_t> good = keyboard->SerializeState();
    // One byte too few and one too many: the length has to match exactly.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> badMagic = good;
    badMagic[0] = 'X';
    std::vector<uint8_t> badProfile = good;
    // The status block starts at byte 16 of the state, after 8 + 4 + 4 bytes. Profile 3 is just
    // past the last valid one.
    badProfile[8 + 4 + 4 + dev::kStatusActiveProfileOffset] = 3;
    std::vector<uint8_t> hugeLength = good;
    // Bytes 12 to 15 are the length in front of the status block. Setting both its first and last
    // byte makes it huge in either byte order.
    hugeLength[12] = 0xFF;
    hugeLength[15] = 0xFF;
    std::vector<uint8_t> otherModel
        = SimKeyboard::Create(device::kModel5000.vendorId, device::kModel5000.productId)->SerializeState();

    auto target = SimKeyboard::Create();
    // The good state has profile 0. With profile 1 the target differs from it, so a damaged copy
    // that was taken over, even in part, could show.
    target->SetActiveProfile(1);
    const std::vector<uint8_t> before = target->SerializeState();
    for (const auto* bytes : { &truncated, &trailing, &badMagic, &badProfile, &hugeLength, &otherModel }) {
        EXPECT_FALSE(target->DeserializeState(*bytes));
        // Checked after each attempt, so a failed load that altered something is caught at once
        // and not hidden by the next.
        EXPECT_EQ(target->SerializeState(), before);
    }
    EXPECT_FALSE(target->LoadState((dir / "missing").string()));
    // The undamaged bytes are accepted, which shows that the refusals above came from the damage.
    // The profile goes back from 1 to 0.
    EXPECT_TRUE(target->DeserializeState(good));
    EXPECT_EQ(target->ActiveProfile(), 0);
}

} // namespace
} // namespace vexlo::sim
