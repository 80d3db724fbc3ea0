// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "session/KeyboardDoctor.h"
#include "session/KeyboardReport.h"
#include "settings/TextKeys.h"

#include "device/DeviceLink.h"
#include "device/KeyboardIds.h"
#include "device/hidraw/HidrawBackend.h"
#include "sim/SimDescriptors.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace vexlo::session::test {
namespace {

namespace fs = std::filesystem;

// The doctor over a served hidraw tree, read through the real hidraw backend.
class KeyboardDoctorTest : public ::testing::Test {
public:
    // mkdtemp replaces the X characters in the string's own buffer, so the pattern is a variable
    // and not a constant. Each test thus gets a folder of its own.
    KeyboardDoctorTest()
    {
        std::string pattern = (fs::temp_directory_path() / "vexlo-doctor-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
        tree = std::make_unique<sim::SimHidrawTree>((root / "tree").string());
        fs::create_directories(root / "rules");
        // The doctor searches only this folder for the udev rule, so a rule installed on the
        // machine running the tests cannot change the result.
        options.udevRuleFolders = { root / "rules" };
        // Long enough for the doctor to wait at all, and short enough for a test. The
        // held-keyboard case looks for the same number in "(waited 200 ms)".
        options.lockWaitMs = 200;
        // The desktop is given fixed values, so the expected desktop line does not depend on the
        // session the tests run in.
        options.desktop.sessionType = "x11";
        options.desktop.focusSource = "x11";
    }
    // The tree is stopped before the folder it serves from is removed. The error_code form keeps a
    // failed removal from throwing out of the destructor.
    ~KeyboardDoctorTest() override
    {
        tree->Stop();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // The fixture keeps a pointer of its own beside the tree's, so a test can set the firmware
    // version and later read the requests the keyboard received.
    void AddKeyboard()
    {
        keyboard = sim::SimKeyboard::Create();
        tree->AddKeyboard(keyboard);
    }
    // Call this after the keyboard and its descriptors are set. A failed assertion returns from
    // this method only, not from the test that called it, and then no new backend has been made.
    void Start()
    {
        std::string error;
        ASSERT_TRUE(tree->Start(&error)) << error;
        backend = device::hidraw::MakeHidrawBackend(tree->Root());
    }
    std::string CommandNode() const { return tree->NodePath(0, sim::SimInterface::Command); }

    fs::path root;
    std::unique_ptr<sim::SimHidrawTree> tree;
    std::shared_ptr<sim::SimKeyboard> keyboard;
    std::unique_ptr<device::hidraw::HidrawBackend> backend;
    DoctorOptions options;
};

// make runs first and returns whatever has to outlive the doctor's run, or null. The pieces in
// lines are searched one by one and in no order, which leaves room for parts that vary, such as
// the time after "the status block was read in ".
struct DoctorCase {
    const char* state;
    // Serves the keyboard (or none) and makes the state; may keep something alive until the
    // doctor has run.
    std::function<std::shared_ptr<void>(KeyboardDoctorTest&)> make;
    const char* failedStep; // "" when every step is to pass
    std::vector<std::string> lines; // pieces the doctor's text holds, each on one line
};

TEST_F(KeyboardDoctorTest, EachStateAUserMeetsIsNamedWithItsFix)
{
    // Shared by the cases that need only a served keyboard; nothing has to be kept alive, so the
    // result is null.
    const auto plain = [](KeyboardDoctorTest& t) -> std::shared_ptr<void> {
        t.AddKeyboard();
        t.Start();
        return nullptr;
    };
    const std::vector<DoctorCase> cases = {
        { "all fine", plain, "",
            { "ok      usb       0c45:5004 (model 5004), serial none, USB port 1-1",
                "ok      nodes     hidraw0 (USB interface 0): ff1c:0092; hidraw1 (USB interface 1): "
                "000c:0001",
                "ok      interface the command interface is on hidraw0: ff1c:0092 (report id 4, input 64 "
                "bytes, "
                "output 64 bytes)",
                "ok      access    ", "ok      holder    no other program holds the keyboard",
                "ok      status    the status block was read in ",
                "ok      firmware  0x0108 (this program needs 0x0108 or newer)",
                "note    desktop   X11; focus source for automatic switching: x11; vexlo is not running" } },
        { "node refused, no udev rule",
            [](KeyboardDoctorTest& t) -> std::shared_ptr<void> {
                // The node must exist before its mode can be changed, so Start() comes first. Mode
                // 0 shows up as "mode 0000" in the text, and the holder step, which needs an open
                // node, is skipped and not failed.
                t.AddKeyboard();
                t.Start();
                // A simulated node's mode refuses root too.
                EXPECT_EQ(::chmod(t.CommandNode().c_str(), 0), 0);
                return nullptr;
            },
            "access",
            { "FAILED  access    no access to ", "(mode 0000, owner ",
                "no ACL on the node: the seat's access was not given); the udev rule 70-vexlo.rules is not "
                "installed",
                "fix: install the rule (the package does; from the sources: packaging/70-vexlo.rules): sudo "
                "install -m 644 70-vexlo.rules /etc/udev/rules.d/ && sudo udevadm control --reload-rules && "
                "sudo "
                "udevadm trigger --subsystem-match=hidraw, or re-plug the keyboard",
                "skipped holder    not checked: the access step failed" } },
        { "node refused, rule installed",
            [](KeyboardDoctorTest& t) -> std::shared_ptr<void> {
                t.AddKeyboard();
                t.Start();
                // The file holds only a line break: its presence under the right name is what
                // changes the answer. The failed step stays "access", but the fix turns from
                // installing the rule to applying it.
                std::ofstream(t.root / "rules" / kUdevRuleName) << "\n";
                EXPECT_EQ(::chmod(t.CommandNode().c_str(), 0), 0);
                return nullptr;
            },
            "access",
            { "the udev rule is installed at ",
                "fix: apply the rule: sudo udevadm control --reload-rules" } },
        { "held by another program",
            [](KeyboardDoctorTest& t) -> std::shared_ptr<void> {
                t.AddKeyboard();
                t.Start();
                // Let go of on this thread once the doctor has run.
                std::shared_ptr<device::DeviceLink> other(
                    new device::DeviceLink(*t.backend), [](device::DeviceLink* link) {
                        // shared_ptr<void> keeps this deleter, so the interface is released and
                        // the link deleted when the loop's last pointer goes. Until then the hold
                        // stays in place.
                        link->ReleaseInterface();
                        delete link;
                    });
                // The holder opens the first interface listed and takes the lock within this same
                // process. That is why the expected line names getpid(): the doctor has to notice
                // a holder even when it is its own process.
                std::vector<device::HidInterfaceInfo> listed;
                EXPECT_TRUE(t.backend->Enumerate(listed));
                EXPECT_TRUE(other->CommandDevice().Open(listed.at(0).path, true, true));
                EXPECT_EQ(other->AcquireInterface(device::kInterfaceWaitMs), device::kCommandOk);
                return other;
            },
            "holder",
            { "FAILED  holder    the keyboard is held by ",
                "(process " + std::to_string(::getpid()) + ") (waited 200 ms)",
                "fix: end that program, or the work it does with the keyboard",
                "skipped status    not checked: the holder step failed" } },
        { "no keyboard",
            [](KeyboardDoctorTest& t) -> std::shared_ptr<void> {
                // The tree is served without any keyboard. The steps that depend on one are
                // skipped, but the desktop step still runs and gives its note.
                t.Start();
                return nullptr;
            },
            "usb",
            { "FAILED  usb       no USB device with the id 0c45:5004 or 320f:5000 has a hidraw node",
                "fix: plug the keyboard in", "skipped nodes     not checked: the usb step failed",
                "note    desktop   X11" } },
        { "unexpected descriptor",
            [](KeyboardDoctorTest& t) -> std::shared_ptr<void> {
                // The keyboard is added first because the 0 below refers to it, and the descriptor
                // is changed before Start() so that the backend never sees the usual one.
                t.AddKeyboard();
                t.tree->SetReportDescriptor(0, sim::SimInterface::Command,
                    sim::UnexpectedCommandDescriptor(sim::UnexpectedInterface::ReportLength));
                t.Start();
                return nullptr;
            },
            "interface",
            { "FAILED  interface the command interface does not look as expected: hidraw0 offers ff1c:0092 "
              "(report id 4, input 33 bytes, output 33 bytes): 33-byte input "
              "reports "
              "instead of 64-byte ones; 33-byte output reports instead of 64-byte ones",
                "fix: this keyboard's configuration interface is not one this program knows, so it writes "
                "nothing "
                "to it" } },
        { "no vendor collection",
            [](KeyboardDoctorTest& t) -> std::shared_ptr<void> {
                // Without the vendor collection both interfaces offer 000c:0001, hence the
                // repeated pair in the expected line. The failed step is again "interface", with
                // another reason.
                t.AddKeyboard();
                t.tree->SetReportDescriptor(0, sim::SimInterface::Command,
                    sim::UnexpectedCommandDescriptor(sim::UnexpectedInterface::NoVendorCollection));
                t.Start();
                return nullptr;
            },
            "interface",
            { "FAILED  interface no vendor collection (command interface); the keyboard offers 000c:0001, "
              "000c:0001" } },
        { "old firmware",
            [](KeyboardDoctorTest& t) -> std::shared_ptr<void> {
                t.AddKeyboard();
                // One below the required 0x0108, the nearest version that has to fail.
                t.keyboard->SetFirmwareVersion(0x0107);
                t.Start();
                return nullptr;
            },
            "firmware",
            { "FAILED  firmware  0x0107 is older than 0x0108, which this program needs",
                "fix: update the keyboard's firmware with the maker's updater" } },
        { "firmware not seen before",
            [](KeyboardDoctorTest& t) -> std::shared_ptr<void> {
                t.AddKeyboard();
                // Above the minimum but unknown to the program. The step passes with a remark, so
                // no failed step is named.
                t.keyboard->SetFirmwareVersion(0x0110);
                t.Start();
                return nullptr;
            },
            "",
            { "ok      firmware  0x0110 (this program needs 0x0108 or newer); a version this program has not "
              "seen "
              "before: it works with it all the same" } },
    };
    for (const DoctorCase& c : cases) {
        SCOPED_TRACE(c.state);
        // The old tree is stopped and replaced before its folder is wiped, since every case uses
        // the same path. The rules folder is emptied too; otherwise the rule file of one case
        // would make the next ones report it as installed.
        tree->Stop();
        tree = std::make_unique<sim::SimHidrawTree>((root / "tree").string());
        fs::remove_all(root / "tree");
        fs::remove_all(root / "rules");
        fs::create_directories(root / "rules");
        // Left null by the case that adds no keyboard, which is how the request check at the end
        // of the loop knows to skip it.
        keyboard.reset();
        // Declared in the loop body, so it lasts past the doctor's run and is let go before the
        // next case starts.
        const std::shared_ptr<void> kept = c.make(*this);
        ASSERT_TRUE(backend);
        std::vector<DoctorStep> steps;
        {
            KeyboardDoctor doctor(*backend, options);
            steps = doctor.Run();
        }
        const std::string text = DoctorText(steps);
        // Steps that were skipped are listed as well, so the count is 8 in every case: usb, nodes,
        // interface, access, holder, status, firmware and desktop.
        ASSERT_EQ(steps.size(), 8u) << text;
        EXPECT_EQ(DoctorAllFine(steps), std::string(c.failedStep).empty()) << text;
        // This holds both ways: the named step has to fail and no other may. With an empty name no
        // step matches, so none is allowed to fail.
        for (const DoctorStep& step : steps)
            EXPECT_EQ(step.result == DoctorResult::Failed, step.name == c.failedStep) << step.name << "\n"
                                                                                      << text;
        for (const std::string& piece : c.lines)
            EXPECT_NE(text.find(piece), std::string::npos) << "missing: " << piece << "\n" << text;
        // The doctor reads; it never writes to the keyboard.
        if (keyboard) {
            for (const std::vector<uint8_t>& request : keyboard->Requests())
                EXPECT_FALSE(device::IsWritingCommand(request.at(device::kCommandOffset))) << text;
        }
    }
}

TEST_F(KeyboardDoctorTest, TheWindowsSaveReportItemAsksForAFileAndSaysWhereItWent)
{
    AddKeyboard();
    Start();
    // These are the program's real texts from the source folder, not ones written for the test.
    const settings::Texts texts(fs::path(VEXLO_SOURCE_DIR) / "data");
    ScriptedPrompts prompts;
    ReportEnvironment environment { "vexlo test", "6.4", root / "os-release" };
    // Both names are present so that the report shows which one it uses: the distribution line has
    // to carry PRETTY_NAME without its quotes, not NAME.
    std::ofstream(root / "os-release") << "NAME=Example\nPRETTY_NAME=\"Example Linux 3 (three)\"\n";

    // No answer is scripted yet, so the file prompt counts as cancelled. The request count of 0
    // shows that the file is asked for before the keyboard is read.
    EXPECT_FALSE(SaveKeyboardReport(prompts, texts, *backend, options, environment)); // cancelled
    ASSERT_EQ(prompts.fileChoices.size(), 1u);
    EXPECT_EQ(prompts.fileChoices[0].initialName, kReportFileName);
    EXPECT_TRUE(prompts.fileChoices[0].overwritePrompt);
    EXPECT_EQ(keyboard->RequestCount(), 0u);

    const fs::path file = root / "saved.txt";
    // The answers are used in order, one for each call. The folder "missing" is never created, so
    // writing the second file fails.
    prompts.fileAnswers = { file, root / "missing" / "saved.txt" };
    ASSERT_TRUE(SaveKeyboardReport(prompts, texts, *backend, options, environment));
    const std::string report = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_NE(report.find("distribution  Example Linux 3 (three)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Qt            6.4\n"), std::string::npos) << report;
    EXPECT_NE(report.find("status block (44 bytes)"), std::string::npos) << report;
    // A fatal check, since back() on an empty list is undefined.
    ASSERT_FALSE(prompts.shown.empty());
    EXPECT_EQ(prompts.shown.back().text, settings::textkey::REPORT_SAVED);
    EXPECT_EQ(prompts.shown.back().argument, file.string());

    // This call takes the second answer. The message's argument is searched for the path and not
    // compared with it, as it may say more than the path.
    EXPECT_FALSE(SaveKeyboardReport(prompts, texts, *backend, options, environment));
    EXPECT_EQ(prompts.shown.back().text, settings::textkey::REPORT_NOT_SAVED);
    EXPECT_NE(
        prompts.shown.back().argument.find((root / "missing" / "saved.txt").string()), std::string::npos)
        << prompts.shown.back().argument;
}

TEST(KeyboardDoctorDesktop, ARunningProgramThatLostItsBusNameFailsTheDesktopStep)
{
    DoctorOptions options;
    options.desktop = { "wayland", "sway", true, "wlroots", true, false };
    // Neither folder exists, so no keyboard is found and the earlier steps have nothing to look
    // at. The desktop step does not depend on them and still gives its own result.
    device::hidraw::HidrawBackend none("/nonexistent-class", "/nonexistent-dev");
    KeyboardDoctor doctor(none, options);
    const std::vector<DoctorStep> steps = doctor.Run();
    const std::string text = DoctorText(steps);
    // The desktop step comes last. When vexlo is not running it gives only a note, as in the cases
    // above; here the bus name is missing while the program runs, and that counts as a failure.
    EXPECT_EQ(steps.back().result, DoctorResult::Failed) << text;
    EXPECT_NE(
        text.find("Wayland (sway); focus source for automatic switching: wlroots; tray: present; session bus "
                  "name io.github.vexlo.Vexlo: not owned"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("fix: desktop scripts (KWin, GNOME Shell) cannot reach vexlo"), std::string::npos)
        << text;
}

} // namespace
} // namespace vexlo::session::test
