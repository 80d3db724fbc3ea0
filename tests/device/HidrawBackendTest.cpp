// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/hidraw/HidrawBackend.h"
#include "device/CommandProtocol.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/HidDevice.h"
#include "device/KeyboardModels.h"
#include "sim/tree/SimControl.h"

#include "device/HidrawTestTree.h"
#include "device/KeyboardIds.h"
#include "support/ThreadState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <fstream>
#include <future>

using namespace vexlo;
using namespace vexlo::device;
using vexlo::sim::SimInterface;
using vexlo::test::HidrawTestTree;
using vexlo::test::WaitUntil;

namespace {

// Tests the hidraw backend from its text parsers up to whole commands. HidrawTestTree supplies a
// temporary folder with a simulated keyboard; a test adjusts descriptors or firmware first, calls
// Serve, finds an interface by its collection and opens it through CHidDevice, DeviceLink or the
// backend itself. Reports and replies then pass through the served nodes. Where threads or
// connections are involved, the test waits for a connection count or for a sleeping reader before
// it acts, because the server and the reader run beside it. The last test drives the same keyboard
// through the control socket.
std::string Upper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// The path of the first interface with this collection, or empty.
std::string FindPath(HidBackend& backend, uint16_t usagePage, uint16_t usage)
{
    std::vector<HidInterfaceInfo> list;
    // A failed enumeration and a missing collection both give an empty path. Open refuses that, so
    // the callers' assertions on Open catch either case.
    if (!backend.Enumerate(list))
        return {};
    for (const HidInterfaceInfo& info : list)
        if (info.usagePage == usagePage && info.usage == usage)
            return info.path;
    return {};
}

} // namespace

TEST(HidrawIds, UeventAndDeviceNames)
{
    const auto id
        = hidraw::ParseUeventHidId("DRIVER=hid-generic\nHID_ID=0003:0000320F:00005000\nHID_NAME=x\n");
    ASSERT_TRUE(id.has_value());
    // HID_ID holds bus, vendor and product in hex, separated by colons; the padded 0000320F still
    // fits 16 bits and becomes 0x320F.
    EXPECT_EQ(id->bus, 3u);
    EXPECT_EQ(id->vendorId, kModel5000.vendorId);
    EXPECT_EQ(id->productId, kModel5000.productId);
    EXPECT_FALSE(hidraw::ParseUeventHidId("HID_NAME=x\n").has_value());
    // Two of the three fields are not enough: the result is empty rather than a partly filled id.
    EXPECT_FALSE(hidraw::ParseUeventHidId("HID_ID=0003:0000320F\n").has_value());
    EXPECT_FALSE(hidraw::ParseUeventHidId("HID_ID=0003:0001320F:00005000\n").has_value()); // > 16 bits

    const auto name = hidraw::ParseHidDeviceName("0003:0C45:5004.000A");
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->vendorId, kModel5004.vendorId);
    EXPECT_EQ(name->productId, kModel5004.productId);
    EXPECT_FALSE(hidraw::ParseHidDeviceName("hidraw0").has_value());
    // One non-hex character rejects the whole name. ParseIdFromPath is more lenient and keeps the
    // digits before it.
    EXPECT_FALSE(hidraw::ParseHidDeviceName("0003:0C45:50G4.0001").has_value());

    // The number is taken from the /input ending of HID_PHYS. 255 is accepted and 256 is not; a
    // number out of range, another ending or another key gives 0, which is also the number of the
    // first interface.
    const std::pair<const char*, int> interfaces[] = {
        { "HID_ID=0003:00000C45:00005004\nHID_PHYS=usb-0000:00:14.0-1/input1\n", 1 },
        { "HID_PHYS=usb-0000:00:14.0-4.2/input255", 255 },
        { "HID_PHYS=usb-0000:00:14.0-1/input256\n", 0 },
        { "HID_PHYS=usb-0000:00:14.0-1/input-1\n", 0 },
        { "HID_PHYS=bluetooth\n", 0 },
        { "HID_NAME=input3\n", 0 },
    };
    for (const auto& [uevent, number] : interfaces)
        EXPECT_EQ(hidraw::ParseUeventInterfaceNumber(uevent), number) << uevent;
}

TEST(HidrawBackend, EnumeratesBothInterfacesWithIdsInThePath)
{
    HidrawTestTree t;
    t.Serve();
    std::vector<HidInterfaceInfo> list;
    ASSERT_TRUE(t.backend->Enumerate(list));
    ASSERT_EQ(list.size(), 2u);
    // A path is the node's file name, then '#', then the ids and the interface number. The col
    // part is absent because this node has a single collection.
    EXPECT_EQ(list[0].path, t.root + "/dev/hidraw0#vid_0c45&pid_5004&mi_00");
    EXPECT_EQ(list[0].usagePage, kCommandUsagePage);
    EXPECT_EQ(list[0].usage, kCommandUsage);
    EXPECT_EQ(list[1].usagePage, kEventUsagePage);
    EXPECT_EQ(list[1].usage, kEventUsage);
    for (const HidInterfaceInfo& info : list) {
        EXPECT_EQ(info.vendorId, kModel5004.vendorId);
        EXPECT_TRUE(IsSupportedKeyboardPath(info.path));
        // The same path in capital letters is recognised and opens the same interface.
        const std::size_t hash = info.path.find('#');
        // Only the part from '#' on is put in capitals: what stands before it is a file name, and
        // there case matters on Linux.
        const std::string capital = info.path.substr(0, hash) + Upper(info.path.substr(hash));
        EXPECT_NE(capital.find("VID_0C45&PID_5004"), std::string::npos);
        EXPECT_TRUE(IsSupportedKeyboardPath(capital));
        CHidDevice device(*t.backend);
        ASSERT_TRUE(device.Open(capital, true, false));
        EXPECT_EQ(device.Attributes().VendorID, kModel5004.vendorId);
        EXPECT_EQ(device.Attributes().ProductID, kModel5004.productId);
        EXPECT_EQ(device.Capabilities().UsagePage, info.usagePage);
    }
}

TEST(HidrawBackend, NoInterfacesIsAnEmptySuccess)
{
    HidrawTestTree t; // never served: the root is an empty folder
    CHidDevice device(*t.backend);
    EXPECT_TRUE(device.Enumerate());
    EXPECT_FALSE(device.NextPath().has_value());

    auto missing = hidraw::MakeHidrawBackend(t.root + "/not-there");
    // The stale entry shows that Enumerate empties the list itself, even when the root folder does
    // not exist.
    std::vector<HidInterfaceInfo> list { { "stale", 1, 2, 3, 4 } };
    EXPECT_TRUE(missing->Enumerate(list));
    EXPECT_TRUE(list.empty());

    // A class folder that cannot be listed is a failure, not an empty system.
    std::filesystem::create_directories(t.root + "/broken/class");
    // A plain file takes the place of the folder, so listing it fails. The temporary stream closes
    // at the end of this statement, before the backend looks.
    std::ofstream(t.root + "/broken/class/hidraw") << "not a folder";
    auto broken = hidraw::MakeHidrawBackend(t.root + "/broken");
    list.push_back({ "stale", 1, 2, 3, 4 });
    EXPECT_FALSE(broken->Enumerate(list));
    // The list is emptied on failure as well, so a caller that ignores the result does not go on
    // with old entries.
    EXPECT_TRUE(list.empty());
}

TEST(HidrawBackend, CommandsTravelThroughTheSocketNode)
{
    HidrawTestTree t(kModel5000.vendorId, kModel5000.productId);
    t.keyboard->SetFirmwareVersion(0x0108);
    t.Serve();
    DeviceLink link(*t.backend);
    const std::string path = FindPath(*t.backend, kCommandUsagePage, kCommandUsage);
    ASSERT_TRUE(link.CommandDevice().Open(path, true, true));
    EXPECT_EQ(link.CommandDevice().Capabilities().InputReportByteLength, 64);
    // No presence thread runs in this test, so it records the connection and the model itself
    // before sending commands.
    link.SetKeyboardConnected(true);
    link.SetKeyboardModel(kModel5000.vendorId, kModel5000.productId);

    std::array<uint8_t, kStatusBlockSize> status {};
    ASSERT_EQ(CmdGetStatus(link, status), kCommandOk);
    // The version is stored low byte first: 0x0108 arrives as 0x08, then 0x01.
    EXPECT_EQ(status[kStatusFirmwareOffset], 0x08);
    EXPECT_EQ(status[kStatusFirmwareOffset + 1], 0x01);

    // A chunked read of the factory key map arrives whole (seven 64-byte replies).
    std::array<uint8_t, kKeymapBufferSize> keymap {};
    ASSERT_EQ(CmdReadDefaultKeymap(link, keymap), kCommandOk);
    const std::vector<uint8_t> factory = t.keyboard->FactoryKeymap();
    // Compares as many bytes as the factory map has and leaves the rest of the buffer out.
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), keymap.begin()));

    // A refused request comes back with its status through the same path.
    t.keyboard->FailReplies(1, 0xFE);
    // The refusal was armed for one reply, so this request meets it and returns kCommandStatusFE
    // instead of kCommandOk.
    EXPECT_EQ(CmdGetStatus(link, status), kCommandStatusFE);
}

TEST(HidrawBackend, SilentReadTimesOutAndCloseWakesAWaitingRead)
{
    HidrawTestTree t;
    t.Serve();
    const std::string path = FindPath(*t.backend, kCommandUsagePage, kCommandUsage);
    CHidDevice device(*t.backend);
    ASSERT_TRUE(device.Open(path, true, true));

    std::array<uint8_t, 64> buffer {};
    // 99 is a marker: the 0 expected below must have been written by the failed read.
    std::size_t got = 99;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(device.Read(buffer, &got, 300));
    EXPECT_EQ(got, 0u);
    // The time-out is honoured: the read does not give up early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(299));

    // Stays 0 until the worker has stored its thread id, so the wait below does not ask about a
    // thread that has not started. It is atomic because both threads use it.
    std::atomic<pid_t> reader { 0 };
    auto waiting = std::async(std::launch::async, [&] {
        reader = vexlo::test::CurrentThreadId();
        std::array<uint8_t, 64> b {};
        std::size_t n = 99;
        const bool ok = device.Read(b, &n, -1);
        return std::make_pair(ok, n);
    });
    // Closed while the read sleeps in its poll, not before it began.
    ASSERT_TRUE(WaitUntil([&] { return reader != 0 && vexlo::test::SleepsInPoll(reader, true); }));
    // Called from the test's thread while the other is inside Read with no time limit; nothing but
    // this call can end that read, as the keyboard sends nothing.
    device.Close();
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto [ok, n] = waiting.get();
    EXPECT_FALSE(ok);
    EXPECT_EQ(n, 0u);
    // After Close nothing blocks.
    EXPECT_FALSE(device.Read(buffer, &got, -1));
}

TEST(HidrawBackend, EventReportsReachEveryReaderAndUnplugEndsThem)
{
    HidrawTestTree t;
    t.Serve();
    const std::string path = FindPath(*t.backend, kEventUsagePage, kEventUsage);
    // Two devices on one path, each with its own connection, so a report taken by one must still
    // be there for the other.
    CHidDevice first(*t.backend);
    CHidDevice second(*t.backend);
    ASSERT_TRUE(first.Open(path, true, false));
    ASSERT_TRUE(second.Open(path, true, false));
    // The tree may count a connection a moment after Open has returned. Waiting for both makes
    // sure the event below has two receivers.
    ASSERT_TRUE(WaitUntil([&] { return t.tree->ConnectionCount() == 2; }));
    // A read-only interface refuses writes.
    const std::array<uint8_t, 3> junk { 3, 0, 0 };
    EXPECT_FALSE(first.Write(junk, nullptr, 100));

    t.keyboard->SendEvent(0x0402);
    for (CHidDevice* device : { &first, &second }) {
        std::array<uint8_t, 3> report {};
        std::size_t n = 0;
        ASSERT_TRUE(device->Read(report, &n, 2000));
        // An event report is three bytes: the report id 3, then the usage with its low byte first,
        // so 0x0402 arrives as 3, 0x02, 0x04.
        EXPECT_EQ(n, 3u);
        EXPECT_EQ(report[0], 3);
        ASSERT_TRUE(device->UnpackInputReport(std::span(report.data(), n)));
        EXPECT_EQ(device->FirstInputUsage(), 0x0402);
    }

    // Unplugging ends the connection, removes the node and its entry; plugging restores them.
    t.keyboard->Unplug();
    std::array<uint8_t, 3> report {};
    // Must fail because the node went away, not by running out of time; a null count is allowed
    // here.
    EXPECT_FALSE(first.Read(report, nullptr, 2000));
    EXPECT_EQ(t.backend->Open(path, false, false), nullptr);
    std::vector<HidInterfaceInfo> list;
    EXPECT_TRUE(t.backend->Enumerate(list));
    EXPECT_TRUE(list.empty());
    // The old connections have to be gone before plugging in again, or the later wait for a count
    // of 1 could be met by a leftover one.
    ASSERT_TRUE(WaitUntil([&] { return t.tree->ConnectionCount() == 0; }));
    t.keyboard->Plug();
    // The returned connection is a temporary that closes at the end of this statement, so the
    // count settles at the one that first holds.
    EXPECT_NE(t.backend->Open(path, false, false), nullptr);
    ASSERT_TRUE(first.Open(path, true, false));
    ASSERT_TRUE(WaitUntil([&] { return t.tree->ConnectionCount() == 1; }));
    t.keyboard->SendEvent(0x0401);
    std::size_t n = 0;
    ASSERT_TRUE(first.Read(report, &n, 2000));
    // Puts the usage together from its two bytes: 0x01 | (0x04 << 8) is 0x0401.
    EXPECT_EQ(report[1] | (report[2] << 8), 0x0401);
}

TEST(HidrawBackend, BadDescriptorsAndForeignPathsAreNotUsed)
{
    HidrawTestTree t;
    const std::vector<uint8_t> truncated = { 0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x26, 0xFF };
    // Set before Serve, so the backend sees the damaged descriptor from its first look.
    t.tree->SetReportDescriptor(0, SimInterface::Event, truncated);
    t.Serve();
    std::vector<HidInterfaceInfo> list;
    ASSERT_TRUE(t.backend->Enumerate(list));
    ASSERT_EQ(list.size(), 1u); // the interface with the damaged descriptor is skipped
    EXPECT_EQ(list[0].usagePage, kCommandUsagePage);
    // Written out by hand because enumeration no longer lists this interface; Open must reject it
    // by itself.
    const std::string eventPath = t.root + "/dev/hidraw1#vid_0c45&pid_5004&mi_01";
    CHidDevice device(*t.backend);
    EXPECT_FALSE(device.Open(eventPath, true, false));

    // Only nodes of the tree's own dev folder that have an interface entry are opened.
    std::ofstream(t.root + "/dev/hidraw9") << "x";
    // In order: a file outside the tree, a step out of dev by "..", a file in dev without an
    // interface entry, the dev folder itself and an empty path.
    for (const std::string& path :
        { std::string("/etc/passwd#vid_0c45&pid_5004"), t.root + "/dev/../vexlo-sim.ctl#vid_0c45&pid_5004",
            t.root + "/dev/hidraw9#vid_0c45&pid_5004", t.root + "/dev/#vid_0c45&pid_5004", std::string() }) {
        EXPECT_EQ(t.backend->Open(path, true, true), nullptr) << path;
        // Opening without read or write access is used to test for presence, so it must apply the
        // same path rules as a real open.
        EXPECT_EQ(t.backend->Open(path, false, false), nullptr) << path;
    }
}

TEST(HidrawBackend, SeveralCollectionsAndReportsWithoutIds)
{
    HidrawTestTree t;
    // The event interface shows a keyboard collection (no report ids) on the event node.
    const std::vector<uint8_t> bootKeyboard = { 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0x00,
        0x2A, 0xFF, 0x00, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x02, 0x81, 0x00, 0xC0 };
    t.tree->SetReportDescriptor(0, SimInterface::Event, bootKeyboard);
    // The command interface shows two top-level collections.
    std::vector<uint8_t> two(bootKeyboard.begin(), bootKeyboard.end());
    const auto command = sim::SimKeyboard::ReportDescriptor(SimInterface::Command);
    std::vector<uint8_t> composite = { 0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x02, 0x09, 0xE9, 0x15, 0x00,
        0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0xC0 };
    // Appending puts the command collection second, which makes it col02 in the path.
    composite.insert(composite.end(), command.begin(), command.end());
    t.tree->SetReportDescriptor(0, SimInterface::Command, composite);
    t.Serve();

    std::vector<HidInterfaceInfo> list;
    ASSERT_TRUE(t.backend->Enumerate(list));
    // Two entries come from the command node, one per collection, and one from the event node.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].path, t.root + "/dev/hidraw0#vid_0c45&pid_5004&mi_00&col01");
    EXPECT_EQ(list[0].usagePage, 0x0C);
    EXPECT_EQ(list[1].path, t.root + "/dev/hidraw0#vid_0c45&pid_5004&mi_00&col02");
    EXPECT_EQ(list[1].usagePage, kCommandUsagePage);
    // Paths count collections from 1 and the index counts from 0, so col02 gives 1.
    EXPECT_EQ(CollectionIndexFromPath(list[1].path), 1u);
    EXPECT_EQ(list[2].usagePage, 0x01);

    // Without report ids byte 0 of what is read is 0, then the report as the device sent it.
    auto connection = t.backend->Open(list[2].path, true, false);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return t.tree->ConnectionCount() == 1; }));
    t.keyboard->SendEvent(0x0504);
    std::array<uint8_t, 8> report {};
    std::size_t n = 0;
    ASSERT_TRUE(connection->Read(report, &n, 2000));
    // One added zero plus the three bytes the device sent. The 3 that is a report id elsewhere is
    // plain data here and moves to position 1.
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(report[0], 0);
    EXPECT_EQ(report[1], 3);
    EXPECT_EQ(report[2], 0x04);
    EXPECT_EQ(report[3], 0x05);
}

TEST(SimHidrawTree, ControlSocketDrivesTheKeyboard)
{
    HidrawTestTree t;
    t.Serve();
    std::string reply;
    ASSERT_TRUE(sim::SendControlLine(t.root, "state", &reply));
    // rfind with position 0 tests for a prefix, so the reply may carry more fields after these.
    EXPECT_EQ(reply.rfind("ok plugged=1 profile=1", 0), 0u) << reply;

    struct Case {
        const char* line;
        bool ok;
    };
    // Event codes are accepted with or without 0x, and 0x10000 is one above the largest 16-bit
    // value. Surplus words, unknown commands and an empty line are answered with an error.
    const Case cases[] = {
        { "profile-key", true },
        { "event 0x1811", true },
        { "event 1810", true },
        { "drop-replies 2", true },
        { "late-replies 1 400", true },
        { "fail-status fe 1", true },
        { "fail-status zz 1", false },
        { "event 0x10000", false },
        { "drop-replies -1", false },
        { "unplug now", false },
        { "launch", false },
        { "", false },
    };
    for (const Case& c : cases) {
        // The return value says that an answer came, the reply says whether the command was
        // accepted; a refused line therefore still returns true.
        ASSERT_TRUE(sim::SendControlLine(t.root, c.line, &reply)) << c.line;
        EXPECT_EQ(reply.rfind(c.ok ? "ok" : "error", 0), 0u) << c.line << " -> " << reply;
    }
    // One profile key press was accepted; the events and the refused lines must not have moved the
    // profile any further.
    EXPECT_EQ(t.keyboard->ActiveProfile(), 1);

    ASSERT_TRUE(sim::SendControlLine(t.root, "unplug", &reply));
    EXPECT_FALSE(t.keyboard->IsPlugged());
    // Checked without waiting: the answer to unplug must come after the node has been removed.
    EXPECT_FALSE(std::filesystem::exists(t.root + "/dev/hidraw0"));
    ASSERT_TRUE(sim::SendControlLine(t.root, "plug", &reply));
    EXPECT_TRUE(std::filesystem::exists(t.root + "/dev/hidraw0"));

    // A second server for the same root is refused; after Stop nobody answers.
    sim::SimHidrawTree other(t.root);
    std::string error;
    EXPECT_FALSE(other.Start(&error));
    // The destructor of HidrawTestTree calls Stop once more, so stopping twice has to work.
    t.tree->Stop();
    EXPECT_FALSE(sim::SendControlLine(t.root, "state", &reply, 500));
    EXPECT_FALSE(std::filesystem::exists(t.root + "/dev/hidraw0"));
    EXPECT_FALSE(std::filesystem::exists(t.root + "/class/hidraw/hidraw0"));
}
