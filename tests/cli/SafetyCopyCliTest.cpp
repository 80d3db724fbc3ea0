// SPDX-License-Identifier: GPL-3.0-or-later
// vexloctl keeps the keyboard as first found before its first write, lists and restores the
// copies, and writes nothing when no copy can be kept.
#include "cli/CliRunner.h"

#include "device/Commands.h"
#include "device/KeyboardIds.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"

namespace vexlo::cli::test {
namespace {

namespace fs = std::filesystem;

// Serves one keyboard whose keymap already differs from the simulator's default, so a restore that
// merely reset the keys would not pass for one that brings back the found state.
class SafetyCopyCliTest : public CliTest {
protected:
    SafetyCopyCliTest()
        : tree((root / "tree").string())
    {
        // The ids are given explicitly because KeyboardFolder spells them out as 0c45-5004 in the
        // folder name.
        keyboard = sim::SimKeyboard::Create(device::kModel5004.vendorId, device::kModel5004.productId);
        keyboard->SetMacroCapacityUnits(8);
        std::vector<std::uint8_t> keymap = keyboard->Keymap(0);
        std::swap(keymap[0], keymap[3]); // assignments of another program
        keyboard->SetKeymap(0, keymap);
        tree.AddKeyboard(keyboard);
        std::string error;
        // EXPECT and not ASSERT, since a constructor cannot return from a fatal assertion.
        EXPECT_TRUE(tree.Start(&error)) << error;
    }
    ~SafetyCopyCliTest() override { tree.Stop(); }

    RunResult OnTree(const std::vector<std::string>& args)
    {
        return Run(args, { { "VEXLO_HIDRAW_ROOT", tree.Root() } });
    }
    fs::path KeyboardFolder() const
    {
        return root / "data" / "vexlo" / "safety" / ("0c45-5004-usb-" + sim::SimHidrawTree::UsbPort(0));
    }

    sim::SimHidrawTree tree;
    std::shared_ptr<sim::SimKeyboard> keyboard;
};

// Follows one keyboard through its first write, a second write and the restore; each step relies
// on the copies left by the one before.
TEST_F(SafetyCopyCliTest, FirstAssignKeepsTheKeyboardAndSafetyRestoreBringsItBack)
{
    // Taken before any command, with the two swapped entries in it; the restore has to reach
    // exactly this state.
    const std::vector<std::uint8_t> found = keyboard->Keymap(0);
    const fs::path first = KeyboardFolder() / "first.json";
    RunResult run = OnTree({ "safety", "list" });
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("no copies kept yet"), std::string::npos) << run.out;

    ASSERT_EQ(OnTree({ "assign", "A", "key:B" }).code, 0);
    ASSERT_TRUE(fs::exists(first));
    const std::string kept = ReadWholeFile(first);
    // Shows that the assignment took effect, without which the comparison after the restore would
    // prove nothing.
    EXPECT_NE(keyboard->Keymap(0), found);
    ASSERT_EQ(OnTree({ "assign", "C", "key:D" }).code, 0);
    EXPECT_EQ(ReadWholeFile(first), kept) << "first.json is never replaced";

    run = OnTree({ "--json", "safety", "list" });
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("\"copy\":\"first\""), std::string::npos) << run.out;

    run = OnTree({ "safety", "restore", "first" });
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(keyboard->Keymap(0), found);
    // The restore kept the keyboard as it was before it, as dated copy 1.
    run = OnTree({ "safety", "list" });
    EXPECT_NE(run.out.find("\n1     "), std::string::npos) << run.out;
    // A copy number that is not in the list ends with 4, a missing argument with 2.
    EXPECT_EQ(OnTree({ "safety", "restore", "7" }).code, 4);
    EXPECT_EQ(OnTree({ "safety", "restore" }).code, 2);
}

// Runs two different writing commands against a blocked data folder, then one of them again with
// the copy turned off.
TEST_F(SafetyCopyCliTest, NoWriteWhenTheCopyCannotBeKeptUnlessTurnedOff)
{
    const std::vector<std::uint8_t> found = keyboard->Keymap(0);
    const std::vector<std::uint8_t> lighting = keyboard->LightingRecord(0);
    // A file where the data folder must be: no copy can be written (also as root).
    fs::create_directories(root / "data");
    {
        std::ofstream(root / "data" / "vexlo") << "in the way";
    }
    // Switched on before the commands run, so that the loop over the requests below has their
    // traffic to look at.
    keyboard->SetRecordRequests(true);

    // The first element names its type because the type of the list is deduced from it; the second
    // is then converted to match.
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "assign", "A", "key:B" }, { "lighting", "--brightness", "1" } }) {
        const RunResult run = OnTree(args);
        EXPECT_EQ(run.code, 1) << args[0];
        EXPECT_NE(run.err.find("Nothing was written to the keyboard"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find((root / "data" / "vexlo").string()), std::string::npos) << run.err;
    }
    // Reads are allowed here; only commands that write count as a failure.
    for (const std::vector<std::uint8_t>& request : keyboard->Requests())
        EXPECT_FALSE(device::IsWritingCommand(request[device::kCommandOffset]))
            << "a write reached the keyboard: command " << int(request[device::kCommandOffset]);
    EXPECT_EQ(keyboard->Keymap(0), found);
    EXPECT_EQ(keyboard->LightingRecord(0), lighting);

    // The file still blocks the folder, so it is the option alone that lets the same assignment
    // through.
    ASSERT_EQ(OnTree({ "--no-safety-copy", "assign", "A", "key:B" }).code, 0);
    EXPECT_NE(keyboard->Keymap(0), found);
}

} // namespace
} // namespace vexlo::cli::test
