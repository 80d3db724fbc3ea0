// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built vexlo-sim program: a server in a temporary folder, driven by its own ctl
// command and talked to through the real hidraw backend, as the configurator would.
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/KeyboardIds.h"
#include "device/KeyboardModels.h"
#include "device/hidraw/HidrawBackend.h"
#include "sim/SimKeyboard.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

// The tests start the simulator as a child process on a fresh root folder, wait until the hidraw
// backend lists its interfaces there, and then work it from outside. Actions go in through short
// ctl runs; results come back as exit codes, as the interface list or as the status block read
// over the command interface. Server, ctl and backend are all given the same root path, which is
// what joins them. Serve therefore comes before Ctl and ReadStatus, and Stop waits for the server
// to end before a test looks at what it left behind.
extern char** environ;

namespace {

using namespace vexlo::device;
namespace fs = std::filesystem;

// Starts the program without waiting for it. args[0] becomes the child's own argv[0], so callers
// put the program path first. The caller has to reap the returned pid; -1 means nothing was
// started.
pid_t Spawn(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, not -1, so any value but 0 is a failure.
    if (posix_spawn(&pid, VEXLO_SIM_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

int RunToEnd(const std::vector<std::string>& args)
{
    const pid_t pid = Spawn(args);
    int status = 0;
    // A child ended by a signal gives -1, so a crash cannot pass for the exit code 1 or 2 that a
    // test expects.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class VexloSimProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vexlo-simprog-XXXXXX").string();
        // mkdtemp fills in the X's inside the string, so `pattern` holds the real folder name
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The tree is a subfolder, which leaves room beside it in dir_ for state files that must
        // outlive the tree.
        root_ = (dir_ / "tree").string();
    }
    void TearDown() override
    {
        Stop();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void Serve(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args { VEXLO_SIM_PROGRAM, "serve", "--root", root_ };
        args.insert(args.end(), extra.begin(), extra.end());
        server_ = Spawn(args);
        ASSERT_GT(server_, 0);
        // Without this wait a ctl run or a read could come before the server has built its tree.
        ASSERT_TRUE(WaitForInterfaces(2)) << "the server did not present its interfaces";
    }

    // Ends the server with `signal`; returns its wait status.
    int Stop(int signal = SIGTERM)
    {
        // Also keeps -1 away from kill, which would take it as every process this user may signal.
        // TearDown may thus call Stop after a test already did.
        if (server_ <= 0)
            return -1;
        ::kill(server_, signal);
        int status = 0;
        ::waitpid(server_, &status, 0);
        server_ = -1;
        return status;
    }

    int Ctl(std::vector<std::string> action)
    {
        std::vector<std::string> args { VEXLO_SIM_PROGRAM, "ctl", "--root", root_ };
        args.insert(args.end(), action.begin(), action.end());
        return RunToEnd(args);
    }

    std::vector<HidInterfaceInfo> Interfaces()
    {
        std::vector<HidInterfaceInfo> list;
        hidraw::MakeHidrawBackend(root_)->Enumerate(list);
        return list;
    }

    bool WaitForInterfaces(size_t count)
    {
        // 500 tries with pauses of 10 ms give about 5 seconds. The count must match exactly, so 0
        // waits for an unplug.
        for (int i = 0; i < 500; ++i) {
            if (Interfaces().size() == count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Reads the status block through the command interface, as the configurator does.
    std::array<uint8_t, kStatusBlockSize> ReadStatus()
    {
        std::array<uint8_t, kStatusBlockSize> status {};
        auto backend = hidraw::MakeHidrawBackend(root_);
        DeviceLink link(*backend);
        bool found = false;
        for (const auto& info : Interfaces()) {
            if (info.usagePage == kCommandUsagePage && info.usage == kCommandUsage) {
                found = true;
                // EXPECT, since ASSERT cannot be used in a function that returns a value.
                EXPECT_TRUE(link.CommandDevice().Open(info.path, true, true));
                link.SetKeyboardConnected(true);
                link.SetKeyboardModel(info.vendorId, info.productId);
                EXPECT_EQ(CmdGetStatus(link, status), kCommandOk);
                link.CommandDevice().Close();
            }
        }
        // A status of zeros read from nowhere would pass for profile 1.
        EXPECT_TRUE(found) << "no command interface under " << root_;
        return status;
    }

    fs::path dir_;
    std::string root_;
    pid_t server_ = -1;
};

TEST_F(VexloSimProgram, ServesTheChosenModelAndFirmware)
{
    Serve({ "--model", "5000", "--firmware", "0x0107", "--macro-units", "40" });
    const auto interfaces = Interfaces();
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0].vendorId, kModel5000.vendorId);
    EXPECT_EQ(interfaces[0].productId, kModel5000.productId);

    const auto status = ReadStatus();
    // The version is stored low byte first: 0x0107 gives 0x07, then 0x01.
    EXPECT_EQ(status[kStatusFirmwareOffset], 0x07);
    EXPECT_EQ(status[kStatusFirmwareOffset + 1], 0x01);
    EXPECT_EQ(status[kStatusMacroCapacityOffset], 40);
}

TEST_F(VexloSimProgram, CtlActionsReachTheKeyboard)
{
    Serve();
    const int before = ReadStatus()[kStatusActiveProfileOffset];
    ASSERT_EQ(Ctl({ "profile-key" }), 0);
    // The key steps through three profiles and wraps: 0 to 1, 1 to 2, 2 to 0.
    EXPECT_EQ(ReadStatus()[kStatusActiveProfileOffset], (before + 1) % 3);

    ASSERT_EQ(Ctl({ "unplug" }), 0);
    EXPECT_TRUE(WaitForInterfaces(0));
    ASSERT_EQ(Ctl({ "plug" }), 0);
    EXPECT_TRUE(WaitForInterfaces(2));

    // The server refuses these; ctl must not report success.
    EXPECT_EQ(Ctl({ "no-such-action" }), 1);
    EXPECT_EQ(Ctl({ "drop-replies", "many" }), 1);
}

TEST_F(VexloSimProgram, OneNodeWithMediaKeysDuringReplies)
{
    Serve({ "--one-node" });
    const auto interfaces = Interfaces();
    ASSERT_EQ(interfaces.size(), 2u);
    // Cutting at '#' leaves the node's part of the path, which both interfaces must share here.
    const std::string node = interfaces[0].path.substr(0, interfaces[0].path.find('#'));
    EXPECT_EQ(interfaces[1].path.substr(0, interfaces[1].path.find('#')), node) << "one node";
    EXPECT_EQ(interfaces[0].usagePage, kEventUsagePage);
    EXPECT_EQ(interfaces[1].usagePage, kCommandUsagePage);

    const auto before = ReadStatus();
    ASSERT_EQ(Ctl({ "media-keys", "on" }), 0);
    EXPECT_EQ(ReadStatus(), before) << "a media key is never taken for the reply";
    // Shows that `before` is a real reply: two blocks of zeros would be equal as well.
    EXPECT_EQ(before[kStatusFirmwareOffset + 1], 0x01);
    ASSERT_EQ(Ctl({ "media-keys", "off" }), 0);
    EXPECT_EQ(Ctl({ "media-keys", "sometimes" }), 1);
}

TEST_F(VexloSimProgram, StateFileKeepsTheMemoryAcrossRestarts)
{
    const std::string state = (dir_ / "memory.state").string();
    Serve({ "--state", state });
    ASSERT_EQ(Ctl({ "profile-key" }), 0);
    const int changed = ReadStatus()[kStatusActiveProfileOffset];
    Stop();
    ASSERT_TRUE(fs::exists(state));

    Serve({ "--state", state });
    EXPECT_EQ(ReadStatus()[kStatusActiveProfileOffset], changed);
}

TEST_F(VexloSimProgram, EndingSignalsWriteTheStateAndTakeTheTreeAway)
{
    const std::string state = (dir_ / "memory.state").string();
    // Every round reuses the state file, so the profile moves on each time, for example 1, 2, 0. A
    // signal that saved nothing would leave the last round's profile in the file and fail the
    // comparison.
    for (const int signal : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(signal);
        Serve({ "--state", state });
        ASSERT_EQ(Ctl({ "profile-key" }), 0);
        const int changed = ReadStatus()[kStatusActiveProfileOffset];
        const int status = Stop(signal);
        // False when the signal itself killed the server: it has to catch the signal and exit with
        // 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_TRUE(Interfaces().empty());
        EXPECT_FALSE(fs::exists(fs::path(root_) / "vexlo-sim.ctl"));
        // The file is loaded into a keyboard in this process, so the check does not lean on a
        // second server run.
        auto keyboard = vexlo::sim::SimKeyboard::Create();
        ASSERT_TRUE(keyboard->LoadState(state));
        EXPECT_EQ(keyboard->ActiveProfile(), changed);
    }
}

TEST_F(VexloSimProgram, UsageErrorsExitWithTwo)
{
    // Wrong usage gives 2, unlike the 1 of an action the server refuses. RunToEnd has no time
    // limit, so each of these calls must end by itself.
    EXPECT_EQ(RunToEnd({ VEXLO_SIM_PROGRAM }), 2);
    EXPECT_EQ(RunToEnd({ VEXLO_SIM_PROGRAM, "serve" }), 2);
    EXPECT_EQ(RunToEnd({ VEXLO_SIM_PROGRAM, "serve", "--root", root_, "--model", "1234" }), 2);
}

} // namespace
