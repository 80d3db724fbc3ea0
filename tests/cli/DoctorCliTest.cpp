// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CliRunner.h"

#include "cli/Json.h"

#include "device/Commands.h"
#include "macros/MacroArea.h"
#include "sim/SimDescriptors.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"

namespace vexlo::cli::test {
namespace {

// Bytes as the report writes them: two hex digits each, one space between.
std::string Hex(std::span<const std::uint8_t> bytes)
{
    // The space goes in front of every byte but the first, so none trails: 0x06, 0x1C gives "06
    // 1c". Two digits and the terminator fit the four-byte buffer.
    std::string text;
    for (const std::uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", b);
        text += (text.empty() ? "" : " ") + std::string(hex);
    }
    return text;
}

// vexloctl over a served hidraw tree with one keyboard, as on a user's machine.
class DoctorCliTest : public CliTest {
protected:
    // The tree gets its keyboard but is not started, so a test can still change descriptors or
    // keyboard content before anything is served.
    DoctorCliTest()
        : tree((root / "tree").string())
        , keyboard(sim::SimKeyboard::Create())
    {
        tree.AddKeyboard(keyboard);
    }
    ~DoctorCliTest() override { tree.Stop(); }

    // Called by each test after its own preparation; commands sent through OnTree need the tree to
    // be running.
    void StartTree()
    {
        std::string error;
        ASSERT_TRUE(tree.Start(&error)) << error;
    }
    RunResult OnTree(const std::vector<std::string>& args)
    {
        // No window of this user runs: the desktop step is a note.
        return Run(args, { { "VEXLO_HIDRAW_ROOT", tree.Root() }, { "XDG_RUNTIME_DIR", root.string() } });
    }

    sim::SimHidrawTree tree;
    std::shared_ptr<sim::SimKeyboard> keyboard;
};

// The same keyboard is examined twice, first as created and then with another firmware version, so
// the change in the result comes from that version alone.
TEST_F(DoctorCliTest, ExitsZeroWhenEveryStepPassesAndOneNamingTheStepThatFailed)
{
    StartTree();
    const RunResult fine = OnTree({ "doctor" });
    EXPECT_EQ(fine.code, 0) << fine.out << fine.err;
    EXPECT_EQ(fine.out.find("FAILED"), std::string::npos) << fine.out;
    // rfind with position 0 matches only at the very start, so the usb step has to be the first
    // line of the output.
    EXPECT_EQ(fine.out.rfind("ok      usb       0c45:5004 (model 5004), serial none, USB port 1-1\n", 0), 0u)
        << fine.out;

    // Output that is not JSON becomes a discarded value instead of an exception; the is_object
    // check stops the test before such a value is indexed.
    const JsonValue json = JsonValue::parse(OnTree({ "--json", "doctor" }).out, nullptr, false);
    ASSERT_TRUE(json.is_object()) << json;
    EXPECT_EQ(json["ok"], true);
    // The size is asserted before steps are picked by index. Indexes count from 0, so 5 is the
    // sixth step and 6 the seventh.
    ASSERT_EQ(json["steps"].size(), 8u) << json;
    EXPECT_EQ(json["steps"][5]["step"], "status");
    EXPECT_EQ(json["steps"][5]["result"], "ok");

    // Version 0x0107 makes the seventh step fail, which turns the exit code to 1 and must come
    // with a text in "fix".
    keyboard->SetFirmwareVersion(0x0107);
    const RunResult old = OnTree({ "--json", "doctor" });
    EXPECT_EQ(old.code, 1);
    const JsonValue failed = JsonValue::parse(old.out, nullptr, false);
    EXPECT_EQ(failed["ok"], false) << old.out;
    EXPECT_EQ(failed["steps"][6]["result"], "failed") << old.out;
    EXPECT_TRUE(failed["steps"][6]["fix"].is_string()) << old.out;

    // The simulated keyboard inside vexloctl goes through the same steps.
    EXPECT_EQ(Sim({ "doctor" }).code, 0);
}

TEST_F(DoctorCliTest, AKeyboardWhoseCommandInterfaceLooksOtherwiseIsNamedAndNeverWrittenTo)
{
    // Replaced before the start, so the first command already meets the descriptor with report id
    // 5 instead of 4.
    tree.SetReportDescriptor(
        0, sim::SimInterface::Command, sim::UnexpectedCommandDescriptor(sim::UnexpectedInterface::ReportId));
    StartTree();
    const std::vector<std::uint8_t> before = keyboard->ParameterArea();
    const RunResult write = OnTree({ "lighting", "--report-rate", "250" });
    // The two commands report the same keyboard with different codes: a refused write ends with 3,
    // a doctor run with a failed step with 1.
    EXPECT_EQ(write.code, 3);
    EXPECT_NE(write.err.find(
                  "does not offer its configuration interface. It offers ff1c:0092 (report id 5, input 64 "
                  "bytes, output 64 bytes): report id 5 instead of 4, so nothing is written to it."),
        std::string::npos)
        << write.err;
    const RunResult doctor = OnTree({ "doctor" });
    EXPECT_EQ(doctor.code, 1);
    EXPECT_NE(
        doctor.out.find("FAILED  interface the command interface does not look as expected: hidraw0 offers "
                        "ff1c:0092"),
        std::string::npos)
        << doctor.out;
    // Counted after both commands: neither the refused write nor doctor sent a single request, not
    // even a read. The unchanged parameter area confirms it from the keyboard's side.
    EXPECT_EQ(keyboard->RequestCount(), 0u);
    EXPECT_EQ(keyboard->ParameterArea(), before);
}

TEST_F(DoctorCliTest, TheReportHoldsDescriptorsAndStatusAndNothingPrivate)
{
    // The marker is planted in two places, a macro name on the keyboard and the window title of an
    // auto-profile rule. The report must show neither.
    const std::string marker = "Zq7marker";
    std::vector<macros::MacroRecord> list(1);
    list[0].name = u"Zq7marker";
    list[0].id = 1;
    list[0].events = { { 5, 0x01E, macros::kActionPress }, { 5, 0x01E, macros::kActionRelease } };
    // The buffer takes the size that includes names, and the encoder is called with names on, so
    // the marker really reaches the keyboard's macro area.
    std::vector<std::uint8_t> area(macros::MacroAreaSize(list).withNames);
    ASSERT_TRUE(macros::EncodeMacroArea(list, area, true));
    ASSERT_TRUE(keyboard->SetMacroArea(0, area));
    StartTree();
    ASSERT_EQ(OnTree({ "auto-profile", "add", "title-glob", "2", "*" + marker + "*" }).code, 0);
    // Without this check the search for the marker in the report would also pass if the rule had
    // never been saved.
    ASSERT_NE(ReadWholeFile(root / "config" / "Taviro" / "registry.ini").find(marker), std::string::npos)
        << "the rule was not stored where the report could read it";

    const RunResult printed = OnTree({ "report", "-" });
    ASSERT_EQ(printed.code, 0) << printed.err;
    const std::string& report = printed.out;
    const auto command = sim::CommandReportDescriptor();
    const auto event = sim::EventReportDescriptor();
    // Only the first 16 bytes are compared, with the four spaces of indentation in front, since
    // the whole dump need not stand on one line.
    EXPECT_NE(report.find("    " + Hex(command.subspan(0, 16))), std::string::npos) << report;
    EXPECT_NE(report.find("    " + Hex(event.subspan(0, 16))), std::string::npos) << report;
    const std::vector<std::uint8_t> status = keyboard->StatusBlock();
    EXPECT_NE(report.find("status block (44 bytes)\n    " + Hex(std::span(status).subspan(0, 16))),
        std::string::npos)
        << report;
    EXPECT_NE(report.find("ok      status    "), std::string::npos) << report;
    EXPECT_NE(report.find("\n> 04 "), std::string::npos) << report;
    EXPECT_NE(report.find("distribution  "), std::string::npos) << report;
    EXPECT_EQ(report.find(marker), std::string::npos) << report;
    // Only reads went to the keyboard: the status block and the parameter area.
    for (const std::vector<std::uint8_t>& request : keyboard->Requests()) {
        // This `command` hides the descriptor of the same name above. at() throws on a request too
        // short to hold a command byte instead of reading past its end.
        const std::uint8_t command = request.at(device::kCommandOffset);
        EXPECT_TRUE(command == device::CMD_GET_STATUS || command == device::CMD_READ_PARAMS) << int(command);
    }

    const std::filesystem::path file = root / "report.txt";
    const RunResult saved = OnTree({ "report", file.string() });
    ASSERT_EQ(saved.code, 0) << saved.err;
    // With a file name, standard output holds the confirmation only, and the file is searched for
    // the marker again.
    EXPECT_EQ(saved.out, "report written to " + file.string() + "\n");
    const std::string written = ReadWholeFile(file);
    EXPECT_NE(written.find("status block (44 bytes)"), std::string::npos);
    EXPECT_EQ(written.find(marker), std::string::npos);
    // A target in a folder that does not exist ends with code 4.
    EXPECT_EQ(OnTree({ "report", (root / "no-such-folder" / "r.txt").string() }).code, 4);
}

} // namespace
} // namespace vexlo::cli::test
