// SPDX-License-Identifier: GPL-3.0-or-later

#include "KeyEditorDialog.h"
#include "KeyboardAfterExit.h"

#include "ui/tray/CTrayIcon.h"

#include <QDir>
#include <QJsonArray>
#include <QMenu>
#include <QSignalSpy>
#include <csignal>

namespace vexlo::ui::test {
namespace {

// Tests how the program ends, and what becomes of staged edits and of the keyboard's memory. The
// window tests stage one edit (A plays B), end the window by its close button, the tray menu or a
// kill message, then destroy it and let vexloctl read a saved copy of the simulated keyboard's
// memory. The process tests start the real program on a simulated keyboard, change its profile
// through the served tree, send a signal and read the memory file left behind. In both, the last
// word comes from saved keyboard memory, read by a second program.
enum class ExitRoute { CloseButton, TrayExit };

struct ExitCase {
    ExitRoute route;
    QMessageBox::StandardButton answer;
    bool exits;
    const char* targetOfA; // what the keyboard holds for A afterwards
};

void PrintTo(const ExitCase& c, std::ostream* out)
{
    *out << (c.route == ExitRoute::CloseButton ? "close button, " : "tray Exit, ")
         << (c.answer == QMessageBox::Yes         ? "Yes"
                    : c.answer == QMessageBox::No ? "No"
                                                  : "Cancel");
}

// The window with an edit staged (A plays B) and its own message boxes, ended by the user.
class ExitWithEdits : public KeyEditorDialog {
protected:
    // Set in the constructor because that runs before SetUp, so the base class already finds the
    // choice made when it builds the window.
    ExitWithEdits() { scriptedPrompts_ = false; }

    void SetUp() override
    {
        KeyEditorDialog::SetUp();
        window_->show();
        ClickKey(kKeyA);
        Tap(kEvB);
        Click(id::kOk);
        // An enabled Apply shows the edit is staged. Without one the close button asks nothing,
        // and the tests here would have no edit to keep or drop.
        ASSERT_TRUE(window_->Button(IDC_APPLY)->isEnabled());
    }

    void Exit(ExitRoute route)
    {
        if (route == ExitRoute::CloseButton) {
            QTest::mouseClick(window_->Button(IDC_CLOSE), Qt::LeftButton);
            return;
        }
        QMenu* menu = window_->tray()->menu();
        // popup() returns at once, where exec() would block, so the click below can follow. The
        // menu has to be open for its item rectangles to be laid out.
        menu->popup(QPoint(0, 0));
        QAction* exit = menu->actions().back();
        ASSERT_EQ(exit->text(), "Exit");
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(exit).center());
    }

    // What A does in the active profile, read by vexloctl once the window is gone.
    QString TargetOfAAfterExit()
    {
        // The window lets go of the session before the session is destroyed, and is destroyed
        // last. Both pointers are null afterwards, so a test calls this as its final step.
        window_->AttachSession(nullptr, nullptr);
        session_.reset();
        window_.reset();
        const QString state = folder_.filePath("keyboard.mem");
        EXPECT_TRUE(keyboard_->SaveState(state.toStdString()));
        for (const QJsonValue& key : ReadWithVexloctl(state, { "keys" })["keys"].toArray())
            if (key["key"].toString() == "A")
                return key["target"].toString();
        return "default";
    }
};

class ExitAnswers : public ExitWithEdits, public ::testing::WithParamInterface<ExitCase> { };

TEST_P(ExitAnswers, TheQuestionDecidesWhatBecomesOfTheEdits)
{
    const ExitCase& c = GetParam();
    QSignalSpy exits(window_.get(), &CVexloDlg::exitRequested);
    int asked = 0;
    // The answer is armed before Exit, since a modal box may hold the click until somebody closes
    // it.
    AnswerNextModal([&](QWidget* box) { ClickBoxButton(box, c.answer); }, &asked);
    Exit(c.route);
    EXPECT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 5000));
    EXPECT_EQ(exits.count(), c.exits ? 1 : 0);
    // After Cancel the edit is still staged, yet A reads "default" below: destroying the window
    // writes nothing by itself.
    if (!c.exits) {
        EXPECT_TRUE(window_->Button(IDC_APPLY)->isEnabled());
    }
    EXPECT_EQ(TargetOfAAfterExit(), c.targetOfA);
}

// Yes writes the edit, so A reads "key:B". No and Cancel both leave "default" and differ in
// whether exitRequested comes.
INSTANTIATE_TEST_SUITE_P(Answers, ExitAnswers,
    ::testing::Values(ExitCase { ExitRoute::CloseButton, QMessageBox::Yes, true, "key:B" },
        ExitCase { ExitRoute::CloseButton, QMessageBox::No, true, "default" },
        ExitCase { ExitRoute::CloseButton, QMessageBox::Cancel, false, "default" },
        ExitCase { ExitRoute::TrayExit, QMessageBox::Yes, true, "key:B" }));

TEST_F(ExitWithEdits, KillEndsAtOnceWithoutAQuestion)
{
    QSignalSpy exits(window_.get(), &CVexloDlg::exitRequested);
    // A second start with /Kill, and the signals, end the program without a question.
    EXPECT_TRUE(window_->SendMessage(WM_EXIT_APP, kTagKill));
    EXPECT_EQ(exits.count(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(TargetOfAAfterExit(), "default");
}

TEST_F(ExitWithEdits, WithNothingStagedTheCloseButtonEndsAtOnce)
{
    // Apply writes the edit first, so the later close has nothing to ask about and A must still
    // read "key:B".
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);
    QSignalSpy exits(window_.get(), &CVexloDlg::exitRequested);
    QTest::mouseClick(window_->Button(IDC_CLOSE), Qt::LeftButton);
    EXPECT_EQ(exits.count(), 1);
    EXPECT_EQ(TargetOfAAfterExit(), "key:B");
}

// The program itself with a simulated keyboard, ended by a signal as at logout.
class SimulatedProgram : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        TestApp(); // the program's output is read on the event loop
        ASSERT_TRUE(home_.isValid() && temp_.isValid());
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home_.path());
        env.insert("XDG_RUNTIME_DIR", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.path() + "/config");
        env.insert("XDG_DATA_HOME", home_.path() + "/data");
        // Kept apart from HOME, so that the settings and the memory file do not count as leftovers
        // when this folder is checked for being empty.
        env.insert("TMPDIR", temp_.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("VEXLO_HIDRAW_ROOT");
        return env;
    }
    QString StateFile() const { return home_.path() + "/data/Taviro/simulated-keyboard.mem"; }

    QTemporaryDir home_;
    QTemporaryDir temp_;
};

TEST_P(SimulatedProgram, AnEndingSignalKeepsTheKeyboardsMemoryAndLeavesNoTree)
{
    QProcess program;
    program.setProcessEnvironment(Environment());
    program.start(kProgramDir + "/vexlo", { "--simulate" });
    ASSERT_TRUE(program.waitForStarted());
    // The program says where it serves the keyboard.
    QString tree;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QString said = QString::fromLocal8Bit(program.readAllStandardError());
            const qsizetype at = said.indexOf("Simulated keyboard: ");
            // The marker is 20 characters long; the path is what follows it, up to the next space.
            if (at >= 0)
                tree = said.mid(at + 20).section(' ', 0, 0);
            return !tree.isEmpty();
        },
        20000));
    ASSERT_TRUE(tree.startsWith(temp_.path())) << tree.toStdString();

    // A change made through the served tree, as another program makes it.
    QProcess vexloctl;
    QProcessEnvironment env = Environment();
    env.insert("VEXLO_HIDRAW_ROOT", tree);
    vexloctl.setProcessEnvironment(env);
    vexloctl.start(VEXLOCTL_PATH, { "profile", "3" });
    ASSERT_TRUE(vexloctl.waitForFinished(30000));
    ASSERT_EQ(vexloctl.exitCode(), 0) << vexloctl.readAllStandardError().toStdString();

    ASSERT_EQ(::kill(pid_t(program.processId()), GetParam()), 0);
    ASSERT_TRUE(program.waitForFinished(20000));
    // Qt reports a process killed by a signal as CrashExit, so NormalExit with code 0 shows that
    // the program caught the signal and returned by itself.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QDir(temp_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    ASSERT_TRUE(QFileInfo::exists(StateFile()));
    EXPECT_EQ(ReadWithVexloctl(StateFile(), { "status" })["activeProfile"].toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(Signals, SimulatedProgram, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

} // namespace
} // namespace vexlo::ui::test
