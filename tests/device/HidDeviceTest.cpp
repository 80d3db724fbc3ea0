// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/HidDevice.h"
#include "device/Commands.h"
#include "device/KeyboardIds.h"
#include "device/KeyboardModels.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"

#include "device/HidrawTestTree.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace vexlo::device {
namespace {

// Checks the id helpers and CHidDevice without hardware. The path parser and the model table are
// plain calls. The device tests run on HidDeviceOnSim, which gives each test a fresh simulated
// keyboard, a backend serving it and a CHidDevice on top; a test acts on the keyboard and then
// looks at what the device object reports. An interface has to be opened before it is read, and
// Open may be called again to move to another one. TwoCollectionBackend stands in for the
// simulator where one node must show two collections.
TEST(KeyboardIds, ParseIdFromPath)
{
    // Each row finds tag in path and reads the hex digits after it. Case does not matter, as
    // VID_320F is found with "vid_", and a missing tag or a tag without digits gives 0.
    const struct {
        const char* path;
        const char* tag;
        uint16_t expected;
    } cases[] = {
        { "sim/0/vid_0c45&pid_5004&mi_00", "vid_", kModel5004.vendorId },
        { "sim/0/vid_0c45&pid_5004&mi_00", "pid_", kModel5004.productId },
        { "\\\\?\\HID#VID_320F&PID_5000&MI_01#7&1", "vid_", kModel5000.vendorId },
        { "\\\\?\\HID#VID_320F&PID_5000&MI_01#7&1", "PID_", kModel5000.productId },
        { "/dev/hidraw3", "vid_", 0 }, { "vid_12345678", "vid_", 0x5678 }, // low 16 bits
        { "vid_&pid_", "vid_", 0 }, { "vid_0c4g", "vid_", 0x0C4 }, // stops at the first non-hex character
        { "xvid_1vid_2", "vid_", 1 }, // the first occurrence counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIdFromPath(c.path, c.tag), c.expected) << c.path << " " << c.tag;
}

TEST(KeyboardIds, SupportedModelsAndTheirSizes)
{
    EXPECT_TRUE(IsSupportedKeyboard(kModel5004.vendorId, kModel5004.productId));
    EXPECT_TRUE(IsSupportedKeyboard(kModel5000.vendorId, kModel5000.productId));
    // Both ids are known here, but from different models: the check has to match vendor and
    // product as a pair, not each by itself.
    EXPECT_FALSE(IsSupportedKeyboard(kModel5004.vendorId, kModel5000.productId));
    EXPECT_FALSE(IsSupportedKeyboard(kModel5000.vendorId, kModel5004.productId));
    EXPECT_EQ(KeymapLengthOf(kModel5004.vendorId, kModel5004.productId), 378u);
    EXPECT_EQ(KeymapStrideOf(kModel5004.vendorId, kModel5004.productId), 378u);
    EXPECT_EQ(KeymapLengthOf(kModel5000.vendorId, kModel5000.productId), 384u);
    // This model's stride is 128 bytes larger than its length of 384. The other model has 378 for
    // both, so code that mixes up the two values shows it only here.
    EXPECT_EQ(KeymapStrideOf(kModel5000.vendorId, kModel5000.productId), 512u);
    EXPECT_TRUE(IsSupportedKeyboardPath("x/VID_0C45&PID_5004"));
    EXPECT_FALSE(IsSupportedKeyboardPath("x/VID_0C45&PID_5005"));
}

// The fields depend on their order: backend is built from keyboard and device from backend, and
// destruction runs in reverse, so the device goes first.
class HidDeviceOnSim : public ::testing::Test {
protected:
    std::shared_ptr<sim::SimKeyboard> keyboard
        = sim::SimKeyboard::Create(kModel5000.vendorId, kModel5000.productId);
    sim::SimHidBackend backend { keyboard };
    CHidDevice device { backend };
};

TEST_F(HidDeviceOnSim, EnumerationHandsOutEveryPathOnce)
{
    EXPECT_FALSE(device.NextPath()) << "no list before the first enumeration";
    ASSERT_TRUE(device.Enumerate());
    // NextPath moves forward through the list: the command interface comes first, then the event
    // interface, then nothing.
    EXPECT_EQ(device.NextPath(), sim::SimHidBackend::CommandPath(0, *keyboard));
    EXPECT_EQ(device.NextPath(), sim::SimHidBackend::EventPath(0, *keyboard));
    EXPECT_FALSE(device.NextPath());
    device.FreePaths();
    EXPECT_FALSE(device.NextPath());

    keyboard->Unplug();
    ASSERT_TRUE(device.Enumerate()) << "no devices is success";
    EXPECT_FALSE(device.NextPath());

    // Success with no devices and failure both leave the interface list empty, so the return value
    // alone tells them apart.
    backend.SetEnumerateFails(true);
    EXPECT_FALSE(device.Enumerate());
    EXPECT_TRUE(device.EnumeratedInterfaces().empty());
}

TEST_F(HidDeviceOnSim, OpenLearnsIdentityAndCapabilities)
{
    ASSERT_TRUE(device.Open(sim::SimHidBackend::CommandPath(0, *keyboard), true, true));
    EXPECT_EQ(device.Attributes().VendorID, kModel5000.vendorId);
    EXPECT_EQ(device.Attributes().ProductID, kModel5000.productId);
    EXPECT_EQ(device.Capabilities().UsagePage, kCommandUsagePage);
    EXPECT_EQ(device.Capabilities().Usage, kCommandUsage);
    EXPECT_EQ(device.Capabilities().InputReportByteLength, 64);
    EXPECT_EQ(device.InputReportBuffer().size(), 64u);

    // There is no Close in between: a second Open replaces the interface, and the capabilities
    // must follow it.
    ASSERT_TRUE(device.Open(sim::SimHidBackend::EventPath(0, *keyboard), true, false));
    EXPECT_EQ(device.Capabilities().UsagePage, kEventUsagePage);
    EXPECT_EQ(device.Capabilities().Usage, kEventUsage);

    keyboard->SetReportedIds(0x1234, 0x5678);
    ASSERT_TRUE(device.Open(sim::SimHidBackend::CommandPath(0, *keyboard), true, true));
    EXPECT_EQ(device.Attributes().VendorID, 0x1234) << "attributes come from the device, not the path";

    // Index 9 belongs to no simulated keyboard. The failed Open must also drop the interface that
    // was open before, hence the IsOpen check.
    EXPECT_FALSE(device.Open("sim/9/vid_320F&pid_5000&mi_00", true, true));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_FALSE(device.Open(std::string(300, 'a'), true, true));
}

TEST_F(HidDeviceOnSim, ReadTimesOutWithNothingTransferred)
{
    ASSERT_TRUE(device.Open(sim::SimHidBackend::CommandPath(0, *keyboard), true, true));
    std::array<uint8_t, 64> buffer {};
    // Starts at 7 so that a 0 afterwards can only have been written by Read.
    std::size_t got = 7;
    EXPECT_FALSE(device.Read(buffer, &got, 30));
    EXPECT_EQ(got, 0u);
}

TEST_F(HidDeviceOnSim, CloseReleasesAReadWithoutTimeLimit)
{
    ASSERT_TRUE(device.Open(sim::SimHidBackend::EventPath(0, *keyboard), true, false));
    // The read runs on its own thread because -1 means no time limit; its result and byte count
    // come back as a pair, so the threads share no local data.
    auto reading = std::async(std::launch::async, [&] {
        std::array<uint8_t, 64> buffer {};
        std::size_t got = 7;
        const bool ok = device.Read(buffer, &got, -1);
        return std::make_pair(ok, got);
    });
    // Closed while the read sleeps, not before it began.
    ASSERT_TRUE(vexlo::test::WaitUntil([&] { return keyboard->SleepingCalls() == 1; }));
    device.Close();
    // The limit records a missed wake-up as a failure. A future from std::async waits in its
    // destructor, so the read must end before this scope can be left.
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto [ok, got] = reading.get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(got, 0u);
    EXPECT_FALSE(device.Write(std::array<uint8_t, 64> {}, nullptr, 10));
}

TEST_F(HidDeviceOnSim, KeyboardEventsDecodeToTheirUsage)
{
    ASSERT_TRUE(device.Open(sim::SimHidBackend::EventPath(0, *keyboard), true, false));
    const uint16_t usages[] = { kEventProfileChanged, kEventLightingChanged, 0x1802 };
    keyboard->PressProfileKey();
    keyboard->PressLightingKey();
    keyboard->SendEvent(0x1802);
    // All three reports were sent before the first read, so they must be queued and come out in
    // the order sent.
    for (uint16_t usage : usages) {
        std::size_t got = 0;
        ASSERT_TRUE(device.Read(device.InputReportBuffer(), &got, 1000));
        // Passes on just the got bytes that arrived, not the whole buffer.
        ASSERT_TRUE(device.UnpackInputReport(device.InputReportBuffer().first(got)));
        EXPECT_EQ(device.FirstInputUsage(), usage);
    }
    keyboard->SendEvent(0);
    std::size_t got = 0;
    ASSERT_TRUE(device.Read(device.InputReportBuffer(), &got, 1000));
    device.UnpackInputReport(device.InputReportBuffer().first(got));
    EXPECT_EQ(device.FirstInputUsage(), 0) << "a report without usage gives 0";
    EXPECT_EQ(keyboard->ActiveProfile(), 1);
}

TEST_F(HidDeviceOnSim, UnplugEndsTheOpenInterface)
{
    ASSERT_TRUE(device.Open(sim::SimHidBackend::CommandPath(0, *keyboard), true, true));
    keyboard->Unplug();
    // The interface is still open on this side, yet a write must fail once the keyboard is gone.
    EXPECT_FALSE(device.Write(std::array<uint8_t, 64> { 4 }, nullptr, 10));
    EXPECT_FALSE(device.Open(sim::SimHidBackend::CommandPath(0, *keyboard), false, false));
    keyboard->Plug();
    // The same path works again after plugging in. Asking for neither read nor write access merely
    // tests that the interface is there.
    EXPECT_TRUE(device.Open(sim::SimHidBackend::CommandPath(0, *keyboard), false, false))
        << "probe after re-plug";
}

} // namespace
} // namespace vexlo::device

namespace vexlo::device {
namespace {

// One node whose descriptor holds two top-level collections, as a combined interface does.
class TwoCollectionBackend : public HidBackend {
public:
    // Answers identity and descriptor questions but moves no data: reads and writes fail with a
    // count of 0.
    class Connection : public HidConnection {
    public:
        uint16_t VendorId() const override { return kModel5004.vendorId; }
        uint16_t ProductId() const override { return kModel5004.productId; }
        // The order of the collections decides their numbers: the test below expects usage page 1
        // under col01 and the command page under col02.
        std::vector<uint8_t> ReportDescriptor() const override
        {
            return { 0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15,
                0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0, 0x06, 0x1C, 0xFF, 0x09, 0x92,
                0xA1, 0x01, 0x85, 0x04, 0x09, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F,
                0x81, 0x02, 0xC0 };
        }
        bool Read(std::span<uint8_t>, std::size_t* transferred, int) override
        {
            // The comma expression stores the count and then yields false, so transferred must
            // point to a valid variable.
            return *transferred = 0, false;
        }
        bool Write(std::span<const uint8_t>, std::size_t* transferred, int) override
        {
            return *transferred = 0, false;
        }
        std::size_t DiscardPendingInput() override { return 0; }
        void Close() override { }
    };
    bool Enumerate(std::vector<HidInterfaceInfo>& interfaces) override { return interfaces.clear(), true; }
    // The path is ignored and a connection is handed out for any name, so choosing the collection
    // is left wholly to CHidDevice.
    std::unique_ptr<HidConnection> Open(const std::string&, bool, bool, OpenFailure* = nullptr) override
    {
        return std::make_unique<Connection>();
    }
};

TEST(HidDevice, CapabilitiesAreThoseOfTheCollectionThePathNames)
{
    TwoCollectionBackend backend;
    CHidDevice device(backend);
    ASSERT_TRUE(device.Open("n/vid_0c45&pid_5004&col01", true, true));
    EXPECT_EQ(device.Capabilities().UsagePage, 0x0001);
    ASSERT_TRUE(device.Open("n/vid_0c45&pid_5004&col02", true, true));
    EXPECT_EQ(device.Capabilities().UsagePage, kCommandUsagePage);
    EXPECT_EQ(device.Capabilities().InputReportByteLength, 64);
    // The backend opens this path too, but there is no third collection, so CHidDevice must refuse
    // it and end up closed.
    EXPECT_FALSE(device.Open("n/vid_0c45&pid_5004&col03", true, true));
    EXPECT_FALSE(device.IsOpen());
}

} // namespace
} // namespace vexlo::device
