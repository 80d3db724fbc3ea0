#include "cli/CliRunner.h"

#include "device/KeyboardIds.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"

namespace vexlo::cli::test {
namespace {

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
    void StartTree()
    {
        std::string error;
        ASSERT_TRUE(tree.Start(&error)) << error;
    }
    RunResult RunOnTree(const std::vector<std::string>& args)
    {
        return Run(args, { { "VEXLO_HIDRAW_ROOT", tree.Root() } });
    }

    sim::SimHidrawTree tree;
    std::vector<std::shared_ptr<sim::SimKeyboard>> keyboards;
};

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

    const RunResult json = RunOnTree({ "--json", "list" });
    EXPECT_NE(json.out.find(
                  "\"vendorId\":\"320F\",\"productId\":\"5000\",\"keymapLength\":384,\"keymapStride\":512"),
        std::string::npos)
        << json.out;
}

TEST_F(CliHidrawTest, WritesReachTheKeyboardThroughHidraw)
{
    Serve(device::kModel5004.vendorId, device::kModel5004.productId);
    StartTree();
    ASSERT_EQ(RunOnTree({ "lighting", "--report-rate", "2", "--choice", "green" }).code, 0);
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

} // namespace
} // namespace vexlo::cli::test
