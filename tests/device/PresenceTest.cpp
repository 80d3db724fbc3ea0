// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/Commands.h"
#include "device/DeviceLink.h"
#include "device/KeyEventListener.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceSink.h"
#include "device/PresenceState.h"
#include "sim/SimDescriptors.h"
#include "sim/SimHidBackend.h"
#include "sim/tree/SimControl.h"

#include "device/HidrawTestTree.h"
#include "device/KeyboardIds.h"
#include "device/RecordingSink.h"
#include "support/ThreadState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace vexlo;
using namespace vexlo::device;
using vexlo::sim::SimInterface;
using vexlo::test::HidrawTestTree;
using vexlo::test::RecordingSink;
using vexlo::test::WaitUntil;

namespace {

using Events = std::vector<std::string>;

// The command codes of the requests the keyboard received.
std::vector<int> Commands(const sim::SimKeyboard& keyboard)
{
    std::vector<int> codes;
    for (const auto& request : keyboard.Requests())
        codes.push_back(request.size() > kCommandOffset ? request[kCommandOffset] : -1);
    return codes;
}

// A keyboard tree, the real hidraw backend, a DeviceLink and both device threads.
struct PresenceRig {
    explicit PresenceRig(uint16_t vendorId = kModel5004.vendorId, uint16_t productId = kModel5004.productId)
        : tree(vendorId, productId)
        , link(*tree.backend)
        , monitor(link, state, sink)
        , listener(link, state, sink)
    {
        tree.keyboard->SetRecordRequests(true);
    }
    ~PresenceRig()
    {
        listener.Stop();
        monitor.Stop();
    }
    // True once the first scan after the initial probe is over.
    bool FirstScanDone()
    {
        return WaitUntil([&] { return state.AutoShowDone(); });
    }
    // True once the presence thread has finished its passes and sleeps without a time limit,
    // until the keyboard hangs up or an interface arrives.
    bool MonitorSleepsUntilAnEvent()
    {
        return WaitUntil([] { return test::NamedThreadsSleepUntimed(PresenceMonitor::kThreadName); });
    }

    HidrawTestTree tree;
    DeviceLink link;
    PresenceState state;
    RecordingSink sink;
    PresenceMonitor monitor;
    KeyEventListener listener;
};

} // namespace

TEST(PresenceMonitor, KeyboardPresentAtStartIsProbedAttachedAndShownOnce)
{
    PresenceRig rig;
    rig.tree.keyboard->SetMacroCapacityUnits(64);
    rig.tree.Serve();
    rig.monitor.Start();
    ASSERT_TRUE(rig.sink.WaitFor("show"));
    // Once the thread sleeps until the keyboard hangs up, nothing more has been said.
    ASSERT_TRUE(rig.MonitorSleepsUntilAnEvent());
    EXPECT_EQ(rig.sink.Events(), (Events { "sync", "icon 141", "show" }));

    // One status read (the probe), then the factory key map in 7 chunks and the status block.
    const std::vector<int> expected = { CMD_GET_STATUS, 15, 15, 15, 15, 15, 15, 15, CMD_GET_STATUS };
    EXPECT_EQ(Commands(*rig.tree.keyboard), expected);
    EXPECT_TRUE(rig.link.KeyboardConnected());
    EXPECT_EQ(rig.link.KeymapLength(), 378u);
    EXPECT_EQ(rig.link.MacroCapacity(), 64u * 128u);
    const std::vector<uint8_t> factory = rig.tree.keyboard->FactoryKeymap();
    const auto keymap = rig.link.DefaultKeymap();
    EXPECT_TRUE(std::equal(factory.begin(), factory.end(), keymap.begin()));
    EXPECT_TRUE(std::all_of(keymap.begin() + factory.size(), keymap.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(rig.state.RememberedTrayIcon(), kTrayIconConnected);

    // Unplugging is reported with the window hidden and icon 128; plugging again is noticed
    // and synchronised without opening the window.
    rig.link.SetActiveProfileCache(2);
    rig.tree.keyboard->Unplug();
    ASSERT_TRUE(rig.sink.WaitFor("icon 128"));
    EXPECT_FALSE(rig.link.KeyboardConnected());
    EXPECT_EQ(rig.link.ActiveProfileCache(), -1);
    rig.tree.keyboard->Plug();
    ASSERT_TRUE(rig.sink.WaitFor("sync", 2));
    ASSERT_TRUE(rig.sink.WaitFor("icon 141", 2));
    EXPECT_EQ(rig.sink.Events(),
        (Events { "sync", "icon 141", "show", "removed", "hide", "icon 128", "sync", "icon 141" }));
    EXPECT_TRUE(rig.link.KeyboardConnected());
}

TEST(PresenceMonitor, KeyboardAbsentAtStartOpensTheWindowOnceAndAttachesLater)
{
    PresenceRig rig(kModel5000.vendorId, kModel5000.productId);
    rig.tree.keyboard->Unplug();
    rig.tree.Serve();
    rig.monitor.Start();
    ASSERT_TRUE(rig.FirstScanDone());
    // A start by the user opens the window, which tells that the keyboard is missing.
    EXPECT_EQ(rig.sink.Events(), (Events { "show" }));
    EXPECT_EQ(rig.sink.NotFound(), (Events { "absent" }));
    EXPECT_TRUE(rig.tree.keyboard->Requests().empty());

    rig.tree.keyboard->Plug();
    ASSERT_TRUE(rig.sink.WaitFor("icon 141"));
    EXPECT_EQ(rig.sink.Events(), (Events { "show", "sync", "icon 141" }));
    // The second model's key map sizes.
    EXPECT_EQ(rig.link.KeymapLength(), 384u);
    EXPECT_EQ(rig.link.KeymapStride(), 512u);
}

TEST(PresenceMonitor, InterfacesThatAreNotTheKeyboardsAreNeverReportedPresent)
{
    struct Case {
        const char* what;
        bool otherCollection;
        bool otherAttributes;
    };
    for (const Case c : { Case { "consumer collection on the command node", true, false },
             Case { "attributes of another product", false, true } }) {
        PresenceRig rig;
        if (c.otherCollection) {
            const auto event = sim::SimKeyboard::ReportDescriptor(SimInterface::Event);
            rig.tree.tree->SetReportDescriptor(0, SimInterface::Command, { event.begin(), event.end() });
        }
        if (c.otherAttributes)
            rig.tree.keyboard->SetReportedIds(kModel5004.vendorId, kModel5004.productId + 1);
        rig.tree.Serve();
        rig.monitor.Start();
        ASSERT_TRUE(rig.FirstScanDone()) << c.what;
        // Once the thread sleeps until an interface arrives, the window has opened (a start by
        // the user) to tell why, once.
        ASSERT_TRUE(rig.MonitorSleepsUntilAnEvent()) << c.what;
        EXPECT_EQ(rig.sink.Events(), (Events { "show" })) << c.what;
        EXPECT_EQ(rig.sink.NotFound().size(), 1u) << c.what;
        EXPECT_FALSE(rig.link.KeyboardConnected()) << c.what;
        EXPECT_TRUE(rig.tree.keyboard->Requests().empty()) << c.what;
    }
}

TEST(PresenceMonitor, AfterARemovalTheScanFollowsInTheSamePass)
{
    auto first = sim::SimKeyboard::Create();
    auto second = sim::SimKeyboard::Create(kModel5000.vendorId, kModel5000.productId);
    sim::SimHidBackend backend(first);
    backend.AddKeyboard(second);
    DeviceLink link(backend);
    PresenceState state;
    state.SetAutoShowDone(true);
    RecordingSink sink;
    PresenceMonitor monitor(link, state, sink);
    ASSERT_EQ(monitor.PresenceStep(), PresenceMonitor::kPresentProbeMs);
    EXPECT_EQ(link.KeymapLength(), first->KeymapLength());

    sink.Clear();
    first->Unplug();
    // One pass notices the removal and attaches the keyboard that is still there.
    EXPECT_EQ(monitor.PresenceStep(), PresenceMonitor::kPresentProbeMs);
    EXPECT_EQ(sink.Events(), (Events { "removed", "hide", "icon 128", "sync", "icon 141" }));
    EXPECT_TRUE(link.KeyboardConnected());
    EXPECT_EQ(link.KeymapLength(), second->KeymapLength());
    EXPECT_EQ(link.CommandDevice().Path(), sim::SimHidBackend::CommandPath(1, *second));
}

TEST(PresenceMonitor, AScanThatAttachesNothingSaysWhy)
{
    struct Case {
        const char* what;
        bool plugged;
        OpenFailure refusal;
        bool otherCollection;
        OpenFailure expected;
    };
    for (const Case c : {
             Case { "nothing plugged", false, OpenFailure::None, false, OpenFailure::Absent },
             Case { "no access to the node", true, OpenFailure::NoAccess, false, OpenFailure::NoAccess },
             Case { "no configuration collection", true, OpenFailure::None, true, OpenFailure::NotSupported },
             Case { "attached", true, OpenFailure::None, false, OpenFailure::None },
         }) {
        PresenceRig rig;
        if (!c.plugged)
            rig.tree.keyboard->Unplug();
        if (c.otherCollection) {
            const auto event = sim::SimKeyboard::ReportDescriptor(SimInterface::Event);
            rig.tree.tree->SetReportDescriptor(0, SimInterface::Command, { event.begin(), event.end() });
        }
        rig.tree.Serve();
        if (c.refusal == OpenFailure::NoAccess)
            ::chmod(rig.tree.tree->NodePath(0, SimInterface::Command).c_str(), 0);
        sim::SimHidBackend refusing(rig.tree.keyboard);
        refusing.SetOpenFailure(c.refusal);
        // Without root's privilege a node's mode alone refuses access; with it, the
        // in-process backend refuses as such a node would.
        const bool viaHidraw = c.refusal == OpenFailure::None || ::geteuid() != 0;
        DeviceLink link(viaHidraw ? static_cast<HidBackend&>(*rig.tree.backend) : refusing);
        PresenceMonitor monitor(link, rig.state, rig.sink);
        ASSERT_TRUE(monitor.PresenceStep().has_value()) << c.what;
        ASSERT_TRUE(monitor.PresenceStep().has_value()) << c.what;
        const ScanFailure failure = link.LastScanFailure();
        // The window is told once per reason, not at every scan.
        EXPECT_EQ(rig.sink.NotFound().size(), c.expected == OpenFailure::None ? 0u : 1u) << c.what;
        EXPECT_EQ(failure.reason, c.expected) << c.what;
        EXPECT_EQ(link.KeyboardConnected(), c.expected == OpenFailure::None) << c.what;
        if (c.expected == OpenFailure::NoAccess) {
            EXPECT_NE(failure.path.find(viaHidraw ? "hidraw0#" : "&mi_00"), std::string::npos)
                << failure.path;
        }
    }
}

TEST(PresenceMonitor, ACommandInterfaceOfAnotherShapeIsNamedAndNeverWrittenTo)
{
    struct Case {
        sim::UnexpectedInterface kind;
        const char* found;
    };
    for (const Case c : {
             Case { sim::UnexpectedInterface::ReportId,
                 "ff1c:0092 (report id 5, input 64 bytes, output 64 bytes): report id 5 instead of 4" },
             Case { sim::UnexpectedInterface::ReportLength,
                 "ff1c:0092 (report id 4, input 33 bytes, output 33 bytes): 33-byte input reports instead of "
                 "64-byte ones; 33-byte output reports instead of 64-byte ones" },
             Case { sim::UnexpectedInterface::NoVendorCollection,
                 "no vendor collection, only 000c:0001, 000c:0001" },
         }) {
        SCOPED_TRACE(c.found);
        PresenceRig rig;
        rig.tree.tree->SetReportDescriptor(
            0, SimInterface::Command, sim::UnexpectedCommandDescriptor(c.kind));
        rig.tree.Serve();
        rig.state.SetAutoShowDone(true);
        ASSERT_TRUE(rig.monitor.PresenceStep().has_value());
        const ScanFailure failure = rig.link.LastScanFailure();
        EXPECT_FALSE(rig.link.KeyboardConnected());
        EXPECT_EQ(failure.reason, OpenFailure::NotSupported);
        EXPECT_EQ(failure.found, c.found);
        EXPECT_EQ(rig.tree.keyboard->RequestCount(), 0u);
    }
}

TEST(PresenceMonitor, FailedFactoryKeymapReadAsksAndKeepsThePreviousOne)
{
    PresenceRig rig;
    std::array<uint8_t, kKeymapBufferSize> seeded {};
    seeded.fill(0x5A);
    rig.link.SetDefaultKeymap(seeded);
    // The probe's status read passes; the first chunk of the factory key map is refused,
    // and so is the status read after it.
    rig.tree.keyboard->FailReplies(1, 0xFE, 1);
    rig.tree.keyboard->FailReplies(1, 0xFF, 2);
    rig.tree.Serve();
    rig.monitor.Start();
    ASSERT_TRUE(rig.sink.WaitFor("show"));
    EXPECT_EQ(rig.sink.Events(), (Events { "matrix", "sync", "icon 141", "show" }));
    EXPECT_EQ(rig.link.DefaultKeymap(), seeded);
    EXPECT_EQ(rig.link.MacroCapacity(), 0u); // unchanged by the refused status read
}

TEST(PresenceMonitor, AutoShowDoneAtStartKeepsTheWindowClosed)
{
    PresenceRig rig;
    rig.state.SetAutoShowDone(true);
    rig.tree.Serve();
    rig.monitor.Start();
    ASSERT_TRUE(rig.sink.WaitFor("icon 141"));
    EXPECT_EQ(rig.sink.Events(), (Events { "sync", "icon 141" }));
}

TEST(KeyEventListener, KeyboardEventsBecomeTimersAndTrayIcons)
{
    PresenceRig rig;
    rig.tree.Serve();
    rig.listener.Start();
    ASSERT_TRUE(WaitUntil([&] { return rig.tree.tree->ConnectionCount(0, SimInterface::Event) == 1; }));

    // Reports are handled in order, so 0x1802 and 0 leaving no trace between the two timers
    // shows they were ignored.
    for (uint16_t code : { uint16_t { 0x0402 }, uint16_t { 0x1802 }, uint16_t { 0 }, uint16_t { 0x1801 },
             uint16_t { 0x0401 } })
        rig.tree.keyboard->SendEvent(code);
    ASSERT_TRUE(rig.sink.WaitFor("timer 1051"));
    EXPECT_EQ(rig.sink.Events(), (Events { "timer 1053", "timer 1051" }));

    // The keyboard's own keys, through the control socket, send the same events.
    rig.sink.Clear();
    std::string reply;
    ASSERT_TRUE(sim::SendControlLine(rig.tree.root, "profile-key", &reply));
    ASSERT_TRUE(sim::SendControlLine(rig.tree.root, "lighting-key", &reply));
    ASSERT_TRUE(rig.sink.WaitFor("timer 1051"));
    EXPECT_EQ(rig.sink.Events(), (Events { "timer 1053", "timer 1051" }));

    // 0x1811 then 0x1810: the alternative icon, then the remembered one (128 while no
    // keyboard was reported present, 141 once one was).
    for (int remembered : { kTrayIconDisconnected, kTrayIconConnected }) {
        rig.sink.Clear();
        rig.state.SetRememberedTrayIcon(remembered);
        rig.tree.keyboard->SendEvent(0x1811);
        rig.tree.keyboard->SendEvent(0x1810);
        const std::string back = "icon " + std::to_string(remembered);
        ASSERT_TRUE(rig.sink.WaitFor(back));
        EXPECT_EQ(rig.sink.Events(), (Events { "icon 142", back }));
    }
}

TEST(KeyEventListener, ListensAgainAfterAReplugAndStopsWhileWaiting)
{
    PresenceRig rig;
    rig.tree.Serve();
    rig.listener.Start();
    ASSERT_TRUE(WaitUntil([&] { return rig.tree.tree->ConnectionCount(0, SimInterface::Event) == 1; }));
    rig.tree.keyboard->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return rig.tree.tree->ConnectionCount(0, SimInterface::Event) == 0; }));
    rig.tree.keyboard->Plug();
    ASSERT_TRUE(WaitUntil([&] { return rig.tree.tree->ConnectionCount(0, SimInterface::Event) == 1; }));
    rig.tree.keyboard->SendEvent(0x0402);
    ASSERT_TRUE(rig.sink.WaitFor("timer 1053"));

    // Stop ends the unbounded read at once and the thread leaves.
    const auto start = std::chrono::steady_clock::now();
    rig.listener.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(WaitUntil([&] { return rig.tree.tree->ConnectionCount(0, SimInterface::Event) == 0; }));
}
