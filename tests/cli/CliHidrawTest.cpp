// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CliRunner.h"

#include "cli/Json.h"

#include "device/Commands.h"
#include "device/DeviceLink.h"
#include "device/KeyboardIds.h"
#include "device/hidraw/HidrawBackend.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"

#include <sys/stat.h>

namespace vexlo::cli::test {
namespace {

constexpr uid_t kNobody = 65534;

// The system's path: keyboards served as a hidraw tree that vexloctl finds through
// VEXLO_HIDRAW_ROOT and talks to with its hidraw backend.
class CliHidrawTest : public CliTest {
protected:
    CliHidrawTest()
        : tree((root / "tree").string())
    {
    }
    ~CliHidrawTest() override { tree.Stop(); }

    void Serve(std::uint16_t vendorId, std::uint16_t productId)
    {
        keyboards.push_back(sim::SimKeyboard::Create(vendorId, productId));
        tree.AddKeyboard(keyboards.back());
    }
    // A keyboard whose memory differs from the factory's in every area a backup reads.
    void ServeFilled(sim::SimNodeLayout layout = sim::SimNodeLayout::TwoNodes)
    {
        Serve(device::kModel5004.vendorId, device::kModel5004.productId);
        sim::SimKeyboard& keyboard = *keyboards.back();
        keyboard.SetNodeLayout(layout);
        keyboard.SetMacroCapacityUnits(kMacroUnits);
        std::vector<std::uint8_t> keymap = keyboard.Keymap(1);
        std::swap(keymap[0], keymap[3]);
        keyboard.SetKeymap(1, keymap);
        keyboard.SetActiveProfile(2);
    }
    void StartTree()
    {
        std::string error;
        ASSERT_TRUE(tree.Start(&error)) << error;
    }
    RunResult RunOnTree(const std::vector<std::string>& args)
    {
        return Run(args, { { "VEXLO_HIDRAW_ROOT", tree.Root() } });
    }

    static constexpr std::uint8_t kMacroUnits = 16;
    sim::SimHidrawTree tree;
    std::vector<std::shared_ptr<sim::SimKeyboard>> keyboards;
};

// Makes the folders and files under path readable for every user (sockets keep their mode).
void OpenToEveryone(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(path,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec,
        ec);
    for (const auto& entry : fs::recursive_directory_iterator(path, ec)) {
        if (entry.is_symlink(ec))
            continue;
        if (entry.is_directory(ec))
            fs::permissions(entry.path(),
                fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                    | fs::perms::others_exec,
                ec);
        else if (entry.is_regular_file(ec))
            fs::permissions(entry.path(),
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                    | fs::perms::others_read,
                ec);
    }
}

TEST_F(CliHidrawTest, ListShowsTheCommandInterfaceOfEachModel)
{
    Serve(device::kModel5004.vendorId, device::kModel5004.productId);
    Serve(device::kModel5000.vendorId, device::kModel5000.productId);
    StartTree();
    const RunResult run = RunOnTree({ "list" });
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out.find("hidraw1"), std::string::npos) << "event interface listed:\n" << run.out;
    EXPECT_NE(run.out.find("0C45:5004  key map 378 bytes every 378"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("320F:5000  key map 384 bytes every 512"), std::string::npos) << run.out;

    const JsonValue json = JsonValue::parse(RunOnTree({ "--json", "list" }).out, nullptr, false);
    ASSERT_EQ(json["keyboards"].size(), 2u) << json;
    const JsonValue& second = json["keyboards"][1];
    EXPECT_TRUE(second["path"].is_string()) << second;
    EXPECT_EQ(second,
        (JsonValue { { "path", second["path"] }, { "vendorId", "320F" }, { "productId", "5000" },
            { "keymapLength", 384 }, { "keymapStride", 512 } }));
}

TEST_F(CliHidrawTest, WritesReachTheKeyboardThroughHidraw)
{
    Serve(device::kModel5004.vendorId, device::kModel5004.productId);
    StartTree();
    ASSERT_EQ(RunOnTree({ "lighting", "--report-rate", "250", "--choice", "green" }).code, 0);
    ASSERT_EQ(RunOnTree({ "assign", "Esc", "key:F1" }).code, 0);
    const std::vector<std::uint8_t> record = keyboards[0]->LightingRecord(0);
    EXPECT_EQ(record[15], 2);
    EXPECT_EQ(record[17], 2);
    EXPECT_EQ(RunOnTree({ "keys" }).out, "Esc             key:F1\n");
}

TEST_F(CliHidrawTest, RefusedRequestsExitOneAndNameTheCause)
{
    Serve(device::kModel5004.vendorId, device::kModel5004.productId);
    StartTree();
    ASSERT_EQ(RunOnTree({ "status" }).code, 0);

    keyboards[0]->FailReplies(1000, sim::SimKeyboard::kStatusRejected);
    const RunResult status = RunOnTree({ "status" });
    EXPECT_EQ(status.code, 1);
    EXPECT_NE(status.err.find("refused command"), std::string::npos) << status.err;

    // A backup needs the whole keyboard: nothing is written when it refuses.
    const std::filesystem::path backup = root / "backup.vxl";
    EXPECT_EQ(RunOnTree({ "backup", backup.string() }).code, 1);
    EXPECT_FALSE(std::filesystem::exists(backup));

    keyboards[0]->ClearFaults();
    const RunResult lighting = RunOnTree({ "lighting", "--mode", "19" });
    EXPECT_EQ(lighting.code, 1); // a mode the keyboard does not offer: nothing written
    EXPECT_EQ(lighting.ErrLines().size(), 1u) << lighting.err;
}

TEST_F(CliHidrawTest, BothCollectionsOnOneNodeWithMediaKeysGiveTheTwoNodeLayoutsData)
{
    ServeFilled(sim::SimNodeLayout::TwoNodes);
    StartTree();
    sim::SimHidrawTree shared((root / "shared").string());
    auto sharedKeyboard = sim::SimKeyboard::Create();
    sharedKeyboard->SetNodeLayout(sim::SimNodeLayout::OneNode);
    ASSERT_TRUE(sharedKeyboard->DeserializeState(keyboards[0]->SerializeState()));
    shared.AddKeyboard(sharedKeyboard);
    std::string error;
    ASSERT_TRUE(shared.Start(&error)) << error;
    keyboards[0]->SetMediaKeysDuringReplies(true);
    sharedKeyboard->SetMediaKeysDuringReplies(true);

    const RunResult status = RunOnTree({ "status" });
    ASSERT_EQ(status.code, 0) << status.err;
    ASSERT_EQ(RunOnTree({ "backup", (root / "two.vxl").string() }).code, 0);
    const std::map<std::string, std::string> onShared { { "VEXLO_HIDRAW_ROOT", shared.Root() } };
    const RunResult sharedStatus = Run({ "status" }, onShared);
    EXPECT_EQ(sharedStatus.code, 0) << sharedStatus.err;
    EXPECT_EQ(sharedStatus.out, status.out);
    const RunResult backup = Run({ "backup", (root / "one.vxl").string() }, onShared);
    ASSERT_EQ(backup.code, 0) << backup.err;
    EXPECT_EQ(ReadWholeFile(root / "one.vxl"), ReadWholeFile(root / "two.vxl"));

    // A lighting change lands where it does on two nodes.
    ASSERT_EQ(Run({ "lighting", "--report-rate", "250" }, onShared).code, 0);
    ASSERT_EQ(RunOnTree({ "lighting", "--report-rate", "250" }).code, 0);
    EXPECT_EQ(sharedKeyboard->ParameterArea(), keyboards[0]->ParameterArea());
    shared.Stop();
}

TEST_F(CliHidrawTest, CommandsRunAtOnceEachGetExactlyTheirOwnData)
{
    ServeFilled();
    StartTree();
    const RunResult status = RunOnTree({ "status" });
    ASSERT_EQ(status.code, 0) << status.err;
    const std::filesystem::path alone = root / "alone.vxl";
    ASSERT_EQ(RunOnTree({ "backup", alone.string() }).code, 0);
    const std::map<std::string, std::string> env { { "VEXLO_HIDRAW_ROOT", tree.Root() } };
    for (int round = 0; round < 3; ++round) {
        std::vector<Running> backups;
        std::vector<Running> statuses;
        for (int i = 0; i < 2; ++i) {
            const std::string file = (root / ("at-once-" + std::to_string(2 * round + i) + ".vxl")).string();
            backups.push_back(Start({ "backup", file }, env));
            statuses.push_back(Start({ "status" }, env));
        }
        for (int i = 0; i < 2; ++i) {
            const RunResult backup = Wait(backups[std::size_t(i)]);
            EXPECT_EQ(backup.code, 0) << backup.err;
            EXPECT_EQ(ReadWholeFile(root / ("at-once-" + std::to_string(2 * round + i) + ".vxl")),
                ReadWholeFile(alone));
            const RunResult read = Wait(statuses[std::size_t(i)]);
            EXPECT_EQ(read.code, 0) << read.err;
            EXPECT_EQ(read.out, status.out);
        }
    }
}

TEST_F(CliHidrawTest, AKeyboardKeptBusyByAnotherProgramIsNamedAndNothingIsSent)
{
    Serve(device::kModel5004.vendorId, device::kModel5004.productId);
    StartTree();
    auto backend = device::hidraw::MakeHidrawBackend(tree.Root());
    std::vector<device::HidInterfaceInfo> listed;
    ASSERT_TRUE(backend->Enumerate(listed));
    ASSERT_FALSE(listed.empty());
    device::DeviceLink other(*backend);
    ASSERT_TRUE(other.CommandDevice().Open(listed[0].path, true, true));
    ASSERT_EQ(other.AcquireInterface(device::kInterfaceWaitMs), device::kCommandOk);
    keyboards[0]->ClearRequests();

    const RunResult status = RunOnTree({ "status" });
    EXPECT_EQ(status.code, 1);
    EXPECT_EQ(status.ErrLines(),
        (std::vector<std::string> { "vexloctl: the keyboard is in use by test_cli (process "
            + std::to_string(::getpid()) + "); try again when it has finished" }));
    EXPECT_EQ(keyboards[0]->RequestCount(), 0u);

    other.ReleaseInterface();
    EXPECT_EQ(RunOnTree({ "status" }).code, 0);
}

TEST_F(CliHidrawTest, NoAccessToTheKeyboardNamesTheUdevRuleInsteadOfNoKeyboard)
{
    Serve(device::kModel5004.vendorId, device::kModel5004.productId);
    StartTree();
    const std::string node = tree.NodePath(0, sim::SimInterface::Command);
    ASSERT_EQ(::chmod(node.c_str(), 0), 0);
    // Root opens every node: the command then runs as a user without root's privileges.
    std::optional<uid_t> user;
    if (::geteuid() == 0) {
        user = kNobody;
        OpenToEveryone(root);
    }
    const RunResult run = Wait(Start({ "status" }, { { "VEXLO_HIDRAW_ROOT", tree.Root() } }, user));
    EXPECT_EQ(run.code, 3);
    ASSERT_FALSE(run.ErrLines().empty()) << run.err;
    const std::string line = run.ErrLines().back();
    // The device node, not the interface path behind it; the rule and both ways to apply it.
    EXPECT_EQ(line.rfind("vexloctl: No access to the keyboard at " + node + ": ", 0), 0u) << line;
    EXPECT_NE(line.find("udev rule 70-vexlo.rules"), std::string::npos) << line;
    EXPECT_NE(line.find("udevadm trigger --subsystem-match=hidraw"), std::string::npos) << line;
    EXPECT_NE(line.find("re-plug the keyboard."), std::string::npos) << line;
}

} // namespace
} // namespace vexlo::cli::test
