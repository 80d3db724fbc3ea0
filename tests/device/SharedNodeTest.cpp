// SPDX-License-Identifier: GPL-3.0-or-later
// A keyboard whose consumer-control and vendor collections share one hidraw node: every
// report reaches every open of the node, media keys included.
#include "device/CommandProtocol.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/HidDevice.h"
#include "device/KeyEventListener.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceState.h"
#include "sim/SimHidBackend.h"

#include "device/HidrawTestTree.h"
#include "device/RecordingSink.h"
#include "device/SimLinkFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace vexlo;
using namespace vexlo::device;
using vexlo::sim::SimInterface;
using vexlo::sim::SimNodeLayout;
using vexlo::test::HidrawTestTree;
using vexlo::test::RecordingSink;

namespace {

constexpr uint8_t kMacroUnits = 8; // a 1 KiB macro area keeps the backups short

// What the program reads from the keyboard, and what one lighting change leaves in it.
struct KeyboardView {
    std::array<uint8_t, kKeymapBufferSize> factoryKeymap {};
    std::array<uint8_t, kStatusBlockSize> status {};
    std::array<std::array<uint8_t, kKeymapBufferSize>, kProfileCount> keymaps {};
    std::vector<uint8_t> macros;
    std::array<std::array<uint8_t, kLightingRecordSize>, kProfileCount> lighting {};
    std::vector<uint8_t> lightingAfterChange;
    bool operator==(const KeyboardView&) const = default;
};

// A served keyboard with recognisable memory in the given layout, pressing a media key around
// every reply once the program has attached.
struct MediaKeyTree {
    explicit MediaKeyTree(SimNodeLayout layout)
    {
        tree.keyboard->SetNodeLayout(layout);
        tree.keyboard->SetMacroCapacityUnits(kMacroUnits);
        tree.keyboard->SetMacroArea(0, devtest::Pattern(kMacroUnits * kMacroCapacityUnit, 0x31));
        tree.keyboard->SetKeymap(1, devtest::Pattern(tree.keyboard->KeymapLength(), 0x52));
        tree.keyboard->SetMediaKeysDuringReplies(true);
        tree.Serve();
    }
    HidrawTestTree tree;
};

// Attaches as the presence monitor does, then reads what a backup and the lighting panel read
// and changes one lighting value in a transaction.
KeyboardView ReadThroughTheProgram(HidrawTestTree& tree)
{
    KeyboardView view;
    DeviceLink link(*tree.backend);
    PresenceState state;
    state.SetAutoShowDone(true);
    RecordingSink sink;
    PresenceMonitor monitor(link, state, sink);
    EXPECT_EQ(monitor.PresenceStep(), PresenceMonitor::kPresentProbeMs);
    EXPECT_EQ(sink.Count("matrix"), 0u);
    view.factoryKeymap = link.DefaultKeymap();
    EXPECT_EQ(CmdGetStatus(link, view.status), kCommandOk);
    for (int p = 0; p < kProfileCount; ++p)
        EXPECT_EQ(CmdReadKeymap(link, p, view.keymaps[std::size_t(p)]), kCommandOk);
    view.macros.resize(link.MacroCapacity());
    EXPECT_EQ(CmdReadMacros(link, view.macros), kCommandOk);
    EXPECT_EQ(ReadLightingRecords(link, view.lighting), kCommandOk);

    const std::array<uint8_t, 1> brightness { 3 };
    EXPECT_EQ(CmdBegin(link), kCommandOk);
    EXPECT_EQ(CmdWriteParams(link, kLightingRecordSize + 1, brightness), kCommandOk);
    EXPECT_EQ(CmdEnd(link), kCommandOk);
    view.lightingAfterChange = tree.keyboard->LightingRecord(1);
    monitor.Stop();
    return view;
}

} // namespace

TEST(SharedNode, StatusBackupAndLightingGiveTheTwoNodeLayoutsDataWhileMediaKeysArePressed)
{
    MediaKeyTree twoNodes(SimNodeLayout::TwoNodes);
    MediaKeyTree oneNode(SimNodeLayout::OneNode);
    std::vector<HidInterfaceInfo> listed;
    ASSERT_TRUE(oneNode.tree.backend->Enumerate(listed));
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].path, oneNode.tree.root + "/dev/hidraw0#vid_0c45&pid_5004&mi_00&col01");
    EXPECT_EQ(listed[1].path, oneNode.tree.root + "/dev/hidraw0#vid_0c45&pid_5004&mi_00&col02");

    const KeyboardView expected = ReadThroughTheProgram(twoNodes.tree);
    const KeyboardView shared = ReadThroughTheProgram(oneNode.tree);
    EXPECT_EQ(shared, expected);
    // And it is the keyboard's own memory, not two equal mistakes.
    EXPECT_EQ(std::vector<uint8_t>(expected.status.begin(), expected.status.end()),
        oneNode.tree.keyboard->StatusBlock());
    const std::vector<uint8_t> keymap = oneNode.tree.keyboard->Keymap(1);
    EXPECT_TRUE(std::equal(keymap.begin(), keymap.end(), shared.keymaps[1].begin()));
    EXPECT_EQ(shared.macros, oneNode.tree.keyboard->MacroArea());
    EXPECT_EQ(shared.lightingAfterChange[1], 3);

    // The media key really reaches the command node: a plain reader takes it for the reply.
    auto raw = oneNode.tree.backend->Open(listed[1].path, true, true);
    ASSERT_NE(raw, nullptr);
    const ReportFrame request = BuildRequest(CMD_GET_STATUS, kStatusBlockSize, 0);
    ASSERT_TRUE(raw->Write(request, nullptr, 1000));
    std::array<uint8_t, kReportSize> first {};
    std::size_t n = 0;
    ASSERT_TRUE(raw->Read(first, &n, 2000));
    EXPECT_EQ(first[0], sim::SimKeyboard::kEventReportId);
}

TEST(SharedNode, KeyEventListenerTurnsNoReplyIntoAnEvent)
{
    MediaKeyTree shared(SimNodeLayout::OneNode);
    DeviceLink link(*shared.tree.backend);
    PresenceState state;
    state.SetAutoShowDone(true);
    RecordingSink sink;
    PresenceMonitor monitor(link, state, sink);
    KeyEventListener listener(link, state, sink);
    ASSERT_EQ(monitor.PresenceStep(), PresenceMonitor::kPresentProbeMs);
    listener.Start();
    ASSERT_TRUE(
        test::WaitUntil([&] { return shared.tree.tree->ConnectionCount(0, SimInterface::Event) == 2; }));
    sink.Clear();

    // Replies of every kind pass the listener's open of the node, among media key reports.
    std::array<uint8_t, kStatusBlockSize> status {};
    std::array<uint8_t, kKeymapBufferSize> keymap {};
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(CmdGetStatus(link, status), kCommandOk);
        ASSERT_EQ(CmdReadKeymap(link, round % kProfileCount, keymap), kCommandOk);
        ASSERT_EQ(SetCurrentProfile(link, round % kProfileCount), kCommandOk);
    }
    // A keyboard event after them all is the first and only thing the window hears of.
    shared.tree.keyboard->PressLightingKey();
    ASSERT_TRUE(sink.WaitFor("timer 1051"));
    listener.Stop();
    EXPECT_EQ(sink.Events(), (std::vector<std::string> { "timer 1051" }));
    monitor.Stop();
}

TEST(SharedNode, ReadsSkipTheOtherCollectionsReports)
{
    auto keyboard = sim::SimKeyboard::Create();
    keyboard->SetNodeLayout(SimNodeLayout::OneNode);
    sim::SimHidBackend backend(keyboard);
    CHidDevice command(backend);
    CHidDevice events(backend);
    ASSERT_TRUE(command.Open(sim::SimHidBackend::CommandPath(0, *keyboard), true, true));
    ASSERT_TRUE(events.Open(sim::SimHidBackend::EventPath(0, *keyboard), true, false));
    EXPECT_EQ(command.Capabilities().UsagePage, kCommandUsagePage);
    EXPECT_EQ(events.Capabilities().UsagePage, kEventUsagePage);

    keyboard->SendEvent(kEventProfileChanged);
    ASSERT_TRUE(command.Write(BuildRequest(CMD_GET_STATUS, kStatusBlockSize, 0), nullptr, 1000));
    std::array<uint8_t, kReportSize> reply {};
    std::size_t n = 0;
    ASSERT_TRUE(command.Read(reply, &n, 1000));
    EXPECT_EQ(n, kReportSize);
    EXPECT_EQ(reply[kReportIdOffset], kCommandReportId);
    EXPECT_EQ(reply[kCommandOffset], CMD_GET_STATUS);

    std::array<uint8_t, kReportSize> event {};
    ASSERT_TRUE(events.Read(event, &n, 1000));
    EXPECT_EQ(event[0], sim::SimKeyboard::kEventReportId);
    EXPECT_EQ(event[1] | (event[2] << 8), kEventProfileChanged);
    EXPECT_FALSE(events.Read(event, &n, 50)) << "the reply is the vendor collection's";
    EXPECT_EQ(n, 0u);

    keyboard->SendEvent(kEventLightingChanged);
    EXPECT_FALSE(command.Read(reply, &n, 50)) << "an event is never a reply";
    EXPECT_EQ(n, 0u);
}
