// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CliRunner.h"

#include <signal.h>

#include <chrono>
#include <thread>

#include "cli/Json.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"

namespace vexlo::cli::test {
namespace {

// A hang is cut short after this long; no figure of the test depends on it.
constexpr auto kPatience = std::chrono::seconds(30);

// `watch` against a keyboard served as a hidraw tree, driven by the control lines of the
// simulator's control socket (what `vexlo-sim ctl` sends).
class CliWatchTest : public CliTest {
protected:
    // The tree is only given its folder here, under the root kept by the base class; `keyboard`
    // stays null until SetUp creates it.
    CliWatchTest()
        : tree((root / "tree").string())
    {
    }
    // The fixture's destructor also runs after a failed ASSERT, so serving ends on every path and
    // before the members are destroyed.
    ~CliWatchTest() override { tree.Stop(); }

    // Done here and not in the constructor because ASSERT_TRUE returns from the function on
    // failure, which a constructor does not allow. The keyboard is added before the start, so the
    // tree already holds it when serving begins.
    void SetUp() override
    {
        keyboard = sim::SimKeyboard::Create();
        tree.AddKeyboard(keyboard);
        std::string error;
        ASSERT_TRUE(tree.Start(&error)) << error;
    }

    Running StartWatch(std::vector<std::string> args)
    {
        Running running = Start(args, { { "VEXLO_HIDRAW_ROOT", tree.Root() } });
        return running;
    }

    // The watch's lines once it has printed `count` of them (fewer after kPatience).
    std::vector<std::string> LinesOnceThere(const Running& watch, std::size_t count)
    {
        // The steady clock keeps the deadline unaffected by changes to the system time.
        const auto end = std::chrono::steady_clock::now() + kPatience;
        std::vector<std::string> lines;
        while (std::chrono::steady_clock::now() < end) {
            // Each round reads the whole output file again, so the lines of the round before are
            // dropped first; otherwise they would be counted twice.
            lines.clear();
            std::istringstream stream(ReadWholeFile(watch.out));
            for (std::string line; std::getline(stream, line);)
                lines.push_back(line);
            // More lines than asked for also end the wait and are all returned. Callers compare
            // the size exactly, so a surplus line fails them just as a missing one does.
            if (lines.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return lines;
    }

    // Waits until the watch listens on the event interface, so no key press is missed.
    void AwaitListener()
    {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (
            tree.ConnectionCount(0, sim::SimInterface::Event) == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The loop also ends at the deadline, so the count is checked once more to tell a
        // connection from a timeout.
        ASSERT_GT(tree.ConnectionCount(0, sim::SimInterface::Event), 0u);
    }

    RunResult RunOnTree(const std::vector<std::string>& args)
    {
        return Run(args, { { "VEXLO_HIDRAW_ROOT", tree.Root() } });
    }

    sim::SimHidrawTree tree;
    std::shared_ptr<sim::SimKeyboard> keyboard;
};

// Each control line is sent only after the output of the one before has been seen. That fixes the
// order of the five lines and ties each to its cause.
TEST_F(CliWatchTest, KeysUnplugAndPlugGiveOneLineEachInOrderWhileOtherCommandsRun)
{
    const Running watch = StartWatch({ "--json", "watch" });
    ASSERT_EQ(LinesOnceThere(watch, 1).size(), 1u);
    AwaitListener();

    ASSERT_EQ(tree.Control("profile-key"), "ok");
    ASSERT_EQ(LinesOnceThere(watch, 2).size(), 2u);
    // Commands run beside the watch, which keeps nothing between events.
    const RunResult status = RunOnTree({ "status" });
    EXPECT_EQ(status.code, 0) << status.err;
    EXPECT_NE(status.out.find("active profile    2"), std::string::npos) << status.out;
    ASSERT_EQ(tree.Control("lighting-key"), "ok");
    ASSERT_EQ(LinesOnceThere(watch, 3).size(), 3u);
    // This write changes lighting from another process and must not show up as an event: a line
    // for it would take the place of "removed" at index 3.
    EXPECT_EQ(RunOnTree({ "lighting", "--brightness", "2" }).code, 0);
    ASSERT_EQ(tree.Control("unplug"), "ok");
    ASSERT_EQ(LinesOnceThere(watch, 4).size(), 4u);
    ASSERT_EQ(tree.Control("plug"), "ok");
    // The lines are taken before the signal, so only what was printed while the watch ran is
    // compared.
    const std::vector<std::string> lines = LinesOnceThere(watch, 5);

    ASSERT_EQ(::kill(watch.pid, SIGINT), 0);
    const RunResult ended = Wait(watch);
    EXPECT_EQ(ended.code, 0) << ended.err;
    EXPECT_EQ(ended.err, "");
    ASSERT_EQ(lines.size(), 5u) << ended.out;
    std::vector<JsonValue> events;
    // With exceptions off, a line that is not JSON becomes a discarded value, which equals none of
    // the expected objects.
    for (const std::string& line : lines)
        events.push_back(JsonValue::parse(line, nullptr, false));
    const JsonValue attached { { "event", "attached" }, { "vendorId", "0C45" }, { "productId", "5004" },
        { "firmwareVersion", HexWord(keyboard->FirmwareVersion()) }, { "activeProfile", 1 } };
    EXPECT_EQ(events[0], attached);
    // The outer parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(events[1], (JsonValue { { "event", "profile" }, { "activeProfile", 2 } }));
    EXPECT_EQ(events[2], (JsonValue { { "event", "lighting" } }));
    EXPECT_EQ(events[3], (JsonValue { { "event", "removed" } }));
    // The same simulated keyboard comes back, so everything matches the first line except the
    // profile, which the key press moved from 1 to 2 before the unplug.
    JsonValue reattached = attached;
    reattached["activeProfile"] = 2;
    EXPECT_EQ(events[4], reattached);
}

TEST_F(CliWatchTest, TrayIconEventsAsTextAndSigtermEndsItCleanly)
{
    const Running watch = StartWatch({ "watch" });
    ASSERT_EQ(LinesOnceThere(watch, 1).size(), 1u);
    AwaitListener();
    ASSERT_EQ(tree.Control("event 0x1811"), "ok");
    ASSERT_EQ(LinesOnceThere(watch, 2).size(), 2u);
    ASSERT_EQ(tree.Control("event 0x1810"), "ok");
    const std::vector<std::string> lines = LinesOnceThere(watch, 3);

    ASSERT_EQ(::kill(watch.pid, SIGTERM), 0);
    const RunResult ended = Wait(watch);
    EXPECT_EQ(ended.code, 0) << ended.err;
    // Comparing the whole vector checks number, order and wording at once: 0x1811 was sent first
    // and gives "alternative", then 0x1810 gives "restore".
    EXPECT_EQ(lines,
        (std::vector<std::string> {
            "attached 0C45:5004 firmware " + HexWord(keyboard->FirmwareVersion()) + " profile 1",
            "tray-icon alternative", "tray-icon restore" }));
}

} // namespace
} // namespace vexlo::cli::test
