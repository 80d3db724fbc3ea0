// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic profile switching in the window: the debounced controller, the tray item, the
// rules dialog, the hook of vexloctl over the instance socket, and the X11 focus source
// under a virtual X server with a window manager.
#include "BoundWindow.h"
#include "ProgramLook.h"
#include "support/X11Desktop.h"

#include "device/Commands.h"
#include "session/FocusReport.h"
#include "ui/app/SingleInstance.h"
#include "ui/autoprofile/AutoProfileDialog.h"
#include "ui/autoprofile/AutoProfileRuleEditor.h"
#include "ui/autoprofile/AutoProfileView.h"
#include "ui/autoprofile/X11FocusSource.h"
#include "ui/mainwindow/ProfileManagerView.h"
#include "ui/tray/CTrayIcon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexlo::ui {
namespace {

// Drives automatic profile switching through a bound window and a simulated keyboard. The tests
// hand a focused window to the controller, directly, through the instance socket or from an X11
// desktop; a debounce timer then runs before the keyboard's profile may change. Results are read
// back from three places: the keyboard's active profile, the count of status reports it received,
// and the rule entries in the settings store. Profiles count from 1 in stored rules and from 0 on
// the keyboard, so "class 2 on game" makes ActiveProfile() return 1. The quiet time is waited for
// by running the event loop, since the timer needs it to fire.
session::FocusedWindow App(const char* appId)
{
    session::FocusedWindow w;
    w.appId = appId;
    return w;
}

// Fixture with switching turned on and two rules: "game" leads to keyboard profile 1 and "editor"
// to profile 2. Profile 0 is the start and belongs to neither rule, so a switch by either rule
// shows as a change.
class AutoProfileWindow : public BoundWindow {
protected:
    void SetUp() override
    {
        // The base has to run first: it creates the store and the session used below.
        BoundWindow::SetUp();
        store_->WriteProfileString(session::kAutoProfileSection, "Enabled", "1");
        store_->WriteProfileString(session::kAutoProfileSection, "RuleCount", "2");
        store_->WriteProfileString(session::kAutoProfileSection, "Rule01", "class 2 on game");
        store_->WriteProfileString(session::kAutoProfileSection, "Rule02", "class 3 on editor");
        // The session was built by the base before these entries existed, so the rules must be
        // read again.
        session_->AutoProfile().ReloadRules();
        keyboard_->SetActiveProfile(0);
        Attach();
        // Drops the reports sent while attaching, so that ProfileWrites() starts from zero in each
        // test.
        keyboard_->ClearRequests();
    }

    AutoProfileController& Controller() { return window_->autoProfile().Controller(); }

    // True once the quiet time that the last focus change started is over and the change has
    // been handed on (or dropped); false when no quiet time runs.
    bool QuietTimeOver()
    {
        // The timer must already run when this is called. Without that check a focus change that
        // started no quiet time would pass as one that ended.
        return Controller().DebounceTimer().isActive()
            && QTest::qWaitFor([&] { return !Controller().DebounceTimer().isActive(); }, 5000);
    }

    int ProfileWrites() const
    {
        // Counts the reports whose command byte is CMD_SET_STATUS; the comparison adds 1 or 0 for
        // each report.
        int writes = 0;
        for (const auto& report : keyboard_->Requests())
            writes += report[device::kCommandOffset] == device::CMD_SET_STATUS;
        return writes;
    }

    std::string Stored(const char* entry) const
    {
        return store_->GetProfileString(session::kAutoProfileSection, entry, "<none>");
    }
};

// Three focus changes inside one quiet time must end in a single write for the last of them:
// editor's profile 2 is never set, game's profile 1 is.
TEST_F(AutoProfileWindow, QuickFocusChangesWriteOnceAfterTheQuietTimeAndOwnWindowsNeverCount)
{
    Controller().OnFocus(App("editor"));
    Controller().OnFocus(App("terminal"));
    Controller().OnFocus(App("game"));
    EXPECT_EQ(ProfileWrites(), 0) << "nothing is written before the focus settles";
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard_->ActiveProfile() == 1; }, 5000));
    EXPECT_EQ(ProfileWrites(), 1);
    EXPECT_EQ(session_->Switching().PressedProfileButton(), 1);

    // The program's own window, then the game again: no focus change at all.
    session::FocusedWindow own = App("whatever");
    // The process id marks the window as the program's own, whatever its application id says. The
    // controller must then not even start the timer.
    own.pid = ::getpid();
    Controller().OnFocus(own);
    EXPECT_FALSE(Controller().DebounceTimer().isActive());
    // Here the quiet time does run, but it ends on the window that already made the last switch,
    // so the write count stays at 1.
    Controller().OnFocus(App("game"));
    ASSERT_TRUE(QuietTimeOver());
    EXPECT_EQ(ProfileWrites(), 1);

    // The keyboard's own profile key wins until another window takes the focus.
    keyboard_->SetActiveProfile(0);
    // The link's cached profile is moved along with the keyboard's, so that both agree on profile
    // 0 as after a press of the profile key.
    link_.SetActiveProfileCache(0);
    Controller().OnFocus(App("game"));
    ASSERT_TRUE(QuietTimeOver());
    EXPECT_EQ(keyboard_->ActiveProfile(), 0);
    // A different window ends the hold of the profile key: the editor's rule applies again and
    // makes the second write.
    Controller().OnFocus(App("editor"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard_->ActiveProfile() == 2; }, 5000));
    EXPECT_EQ(ProfileWrites(), 2);
}

TEST_F(AutoProfileWindow, TheTrayItemSitsAfterProfilesAndTurnsSwitchingOnAndOff)
{
    QStringList texts;
    // Flattens the menu into texts that one comparison can check: a separator becomes "-" and an
    // item with a submenu gets brackets, as in "[Profiles]".
    for (QAction* action : window_->tray()->menu()->actions())
        texts << (action->isSeparator() ? "-" : action->menu() ? "[" + action->text() + "]" : action->text());
    EXPECT_EQ(texts,
        QStringList({ "Open", "[Profiles]", "Automatic profile switching", "Lights off when idle",
            "Lights off while locked", "Serve lighting programs (OpenRGB SDK)", "[Language]", "About", "-",
            "Exit" }));
    QAction& item = window_->autoProfile().TrayAction();
    EXPECT_TRUE(item.isChecked());
    // Triggering the item must change its check mark and the stored entry together, so the choice
    // is in the store at once.
    item.trigger();
    EXPECT_FALSE(item.isChecked());
    EXPECT_EQ(Stored("Enabled"), "0");
    // With switching off the focus change still runs through the quiet time, which makes the end
    // of the timer a sure moment to check that nothing was written.
    Controller().OnFocus(App("game"));
    ASSERT_TRUE(QuietTimeOver());
    EXPECT_EQ(keyboard_->ActiveProfile(), 0);
    EXPECT_EQ(ProfileWrites(), 0);
}

// How many pixels of the box's indicator stand out from the window's background around it.
int IndicatorPixelsApartFromBackground(QCheckBox& box)
{
    // The style needs the box's current state and size to say where it draws the indicator.
    QStyleOptionButton option;
    option.initFrom(&box);
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    QWidget* window = box.window();
    const QImage picture = window->grab().toImage();
    // The indicator's rectangle is relative to the box, while the picture shows the whole window,
    // so it is moved into window coordinates. QRect's right() and bottom() are the last pixels
    // inside, hence the loops with <=.
    const QRect inWindow(box.mapTo(window, indicator.topLeft()), indicator.size());
    const QColor background = window->palette().color(QPalette::Window);
    int apart = 0;
    for (int y = inWindow.top(); y <= inWindow.bottom(); ++y)
        for (int x = inWindow.left(); x <= inWindow.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // A pixel counts when its red, green and blue differences add up to more than 90.
            // Differences of 30, 30 and 30 give 90 and do not count; 31, 30 and 30 do. The
            // comparison binds tighter than +=, so each pixel adds 0 or 1.
            apart += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                    + std::abs(c.blue() - background.blue())
                > 90;
        }
    return apart;
}

TEST_F(AutoProfileWindow, TheSwitchAndTheRuleActiveBoxCanBeSeenWhileOff)
{
    const ProgramLook look;
    // The last entry of the profile manager's menu opens the rules dialog; a new entry after it
    // would break the tests that rely on this.
    window_->profileManager().Menu().actions().constLast()->trigger();
    AutoProfileDialog* dialog = window_->autoProfile().Dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    // The pixel counts mean something only under the program's own colours, so the palette is
    // checked before anything is measured.
    ASSERT_EQ(dialog->palette().color(QPalette::Window), ProgramPalette().color(QPalette::Window));

    QCheckBox& switching = dialog->SwitchingBox();
    // The click goes 8 pixels from the left edge at half height, to land on the indicator and not
    // on the empty space beside the label.
    if (switching.isChecked())
        QTest::mouseClick(&switching, Qt::LeftButton, {}, QPoint(8, switching.height() / 2));
    ASSERT_FALSE(switching.isChecked());
    // At least the frame: two sides of the indicator.
    const QSize side = switching.style()->pixelMetric(QStyle::PM_IndicatorWidth) * QSize(1, 1);
    // Two sides of a square indicator are the least that counts as visible: at a width of 16
    // pixels, 32 pixels must stand out.
    EXPECT_GE(IndicatorPixelsApartFromBackground(switching), 2 * side.width()) << "switch, off";

    QPushButton* add = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        add = button->text() == "Add…" ? button : add;
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    AutoProfileRuleEditor* editor = dialog->Editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    QCheckBox& active = editor->ActiveBox();
    const QPoint onBox(8, active.height() / 2);
    // The box is brought to the checked state first, so that its pixel count can serve as the
    // measure for the unchecked one.
    if (!active.isChecked())
        QTest::mouseClick(&active, Qt::LeftButton, {}, onBox);
    ASSERT_TRUE(active.isChecked());
    const int onApart = IndicatorPixelsApartFromBackground(active);
    QTest::mouseClick(&active, Qt::LeftButton, {}, onBox);
    ASSERT_FALSE(active.isChecked());
    EXPECT_GE(IndicatorPixelsApartFromBackground(active), 2 * side.width()) << "rule is active, off";
    // Being visible is not enough: the check mark must also change the count, or the two states
    // could not be told apart.
    EXPECT_NE(IndicatorPixelsApartFromBackground(active), onApart) << "on and off look alike";
    editor->reject();
}

TEST_F(AutoProfileWindow, TheRulesDialogEditsTheStoredRulesAndShowsWhyASwitchWasSkipped)
{
    QMenu& menu = window_->profileManager().Menu();
    menu.actions().constLast()->trigger();
    AutoProfileDialog* dialog = window_->autoProfile().Dialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->RuleList().topLevelItemCount(), 2);
    // The match kind in the words of the language file, as the editor names it.
    EXPECT_EQ(dialog->RuleList().topLevelItem(0)->text(0), "Application id / WM_CLASS");

    // Add with a bad pattern: the editor stays open and says why.
    dialog->Add();
    ASSERT_NE(dialog->Editor(), nullptr);
    // Index 3 is the regular expression on the title, as the stored "title-regex" below shows.
    dialog->Editor()->MatchBox().setCurrentIndex(3);
    dialog->Editor()->PatternEdit().setText("(unclosed");
    dialog->Editor()->accept();
    ASSERT_NE(dialog->Editor(), nullptr);
    EXPECT_TRUE(dialog->Editor()->ErrorLabel().text().contains("bad regular expression"));
    // The same editor is used again after the refusal. The profile box is left alone, so the rule
    // is stored with profile 1.
    dialog->Editor()->PatternEdit().setText("^Doom$");
    dialog->Editor()->accept();
    EXPECT_EQ(Stored("Rule03"), "title-regex 1 on ^Doom$");

    // Pick a window: the next focused window (not our own) fills a new rule.
    dialog->PickWindow();
    // While a pick is waiting, the focus report goes to the dialog and opens the editor with the
    // application id as pattern, in place of starting the quiet time.
    Controller().OnFocus(App("picked.app"));
    ASSERT_NE(dialog->Editor(), nullptr);
    EXPECT_EQ(dialog->Editor()->PatternEdit().text(), "picked.app");
    // The third entry of the box, index 2, is stored as profile 3.
    dialog->Editor()->ProfileBox().setCurrentIndex(2);
    dialog->Editor()->accept();
    EXPECT_EQ(Stored("Rule04"), "class 3 on picked.app");
    EXPECT_FALSE(Controller().DebounceTimer().isActive()) << "a picked window does not switch";

    // Row 3 is Rule04. Moving it up by one rewrites the entries in list order, so the picked rule
    // becomes Rule03.
    dialog->RuleList().setCurrentItem(dialog->RuleList().topLevelItem(3));
    dialog->MoveSelected(-1);
    EXPECT_EQ(Stored("Rule03"), "class 3 on picked.app");
    dialog->DeleteSelected();
    EXPECT_EQ(Stored("RuleCount"), "3");
    dialog->SetAllEnabled(false);
    EXPECT_EQ(Stored("Rule01"), "class 2 off game");
    // The check mark in the list is itself an editor: setting it writes the rule back with "on".
    dialog->RuleList().topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(Stored("Rule01"), "class 2 on game");
    // The box's data holds the profile counted from 0, so data 1 is stored as "2".
    dialog->FallbackBox().setCurrentIndex(dialog->FallbackBox().findData(1));
    EXPECT_EQ(Stored("Fallback"), "2");

    // Changes that are not applied yet hold back the switch. The wait is for the status text,
    // since an unchanged profile alone would not show that the focus was handled.
    session_->Context().SetPendingChanges(true);
    Controller().OnFocus(App("game"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return dialog->StatusLabel().text().contains("changes are not applied yet"); }, 5000))
        << dialog->StatusLabel().text().toStdString();
    EXPECT_EQ(keyboard_->ActiveProfile(), 0);
    EXPECT_FALSE(dialog->SourceLabel().text().isEmpty());
}

TEST_F(AutoProfileWindow, ARefusedPatternShowsRe2sReasonInTheListAndAtOnceWhileTyped)
{
    store_->WriteProfileString(session::kAutoProfileSection, "RuleCount", "3");
    // RE2 has no lookahead, so this pattern is refused although other regular expression engines
    // accept it.
    store_->WriteProfileString(session::kAutoProfileSection, "Rule03", "title-regex 2 on Doom(?= Eternal)");
    session_->AutoProfile().ReloadRules();
    window_->profileManager().Menu().actions().constLast()->trigger();
    AutoProfileDialog* dialog = window_->autoProfile().Dialog();
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    ASSERT_EQ(dialog->RuleList().topLevelItemCount(), 3);
    const QTreeWidgetItem* refused = dialog->RuleList().topLevelItem(2);
    EXPECT_EQ(refused->text(0), "not used");
    EXPECT_EQ(refused->text(1), "title-regex 2 on Doom(?= Eternal)") << "kept as written";
    const QString reason = "bad regular expression \"Doom(?= Eternal)\": invalid perl operator: (?=";
    EXPECT_TRUE(refused->toolTip(1).contains(reason)) << refused->toolTip(1).toStdString();
    EXPECT_TRUE(dialog->StatusLabel().text().contains("Rule03: " + reason))
        << dialog->StatusLabel().text().toStdString();

    QPushButton* add = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        add = button->text() == "Add…" ? button : add;
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    AutoProfileRuleEditor* editor = dialog->Editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    editor->MatchBox().setFocus();
    // Three steps down from the first entry reach index 3, the regular expression on the title.
    for (int down = 0; down < 3; ++down)
        QTest::keyClick(&editor->MatchBox(), Qt::Key_Down);
    ASSERT_EQ(editor->MatchBox().currentText(), "Title (regular expression)");
    // The typed text is (a)\1, a back reference, which RE2 does not support. The reason must show
    // without accept() being called.
    QTest::keyClicks(&editor->PatternEdit(), "(a)\\1");
    EXPECT_TRUE(editor->ErrorLabel().text().contains("invalid escape sequence: \\1"))
        << editor->ErrorLabel().text().toStdString();
    // Selects the whole old pattern, so that the next keys replace it.
    QTest::keyClick(&editor->PatternEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&editor->PatternEdit(), "^Doom$");
    EXPECT_TRUE(editor->ErrorLabel().text().isEmpty()) << editor->ErrorLabel().text().toStdString();
    QTest::mouseClick(editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // The refused rule keeps its place in the list, so the new one becomes Rule04, and saving must
    // not drop or rewrite Rule03.
    EXPECT_EQ(Stored("Rule04"), "title-regex 1 on ^Doom$");
    EXPECT_EQ(Stored("Rule03"), "title-regex 2 on Doom(?= Eternal)");
}

// A running instance on a socket of its own, fed to the window's controller.
class AutoProfileHook : public AutoProfileWindow {
protected:
    void SetUp() override
    {
        AutoProfileWindow::SetUp();
        ASSERT_TRUE(runtime_.isValid());
        // The socket's name is built from the folder, the instance name and the user id. The
        // vexloctl test passes the same folder as XDG_RUNTIME_DIR, so the client finds this
        // instance and not one the user has running.
        instance_ = std::make_unique<SingleInstance>(
            QString("%1/%2-%3").arg(runtime_.path(), kInstanceMutexName).arg(getuid()));
        ASSERT_TRUE(instance_->Listen());
        // The window is the context object, so the connection ends with it and no report can reach
        // a destroyed controller.
        QObject::connect(instance_.get(), &SingleInstance::focusReported, window_.get(),
            [this](const session::FocusedWindow& w) { Controller().OnFocus(w); });
    }
    void TearDown() override
    {
        // The instance goes first, while the window that its signal leads to still exists.
        instance_.reset();
        AutoProfileWindow::TearDown();
    }

    QTemporaryDir runtime_;
    std::unique_ptr<SingleInstance> instance_;
};

TEST_F(AutoProfileHook, VexloctlFocusSwitchesTheRunningProgramsKeyboard)
{
    QProcess vexloctl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime_.path());
    vexloctl.setProcessEnvironment(env);
    vexloctl.start(VEXLOCTL_PATH, { "auto-profile", "--focus", "game", "--title", "Level 1" });
    // The wait must keep the event loop running: the instance that serves vexloctl lives in this
    // same thread and could not read the report during a blocking wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vexloctl.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(vexloctl.exitCode(), 0) << vexloctl.readAllStandardError().toStdString();
    // vexloctl may exit before the quiet time is over, so the switch gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard_->ActiveProfile() == 1; }, 5000));
    EXPECT_EQ(ProfileWrites(), 1);
    EXPECT_EQ(session_->AutoProfile().Status().window.title, "Level 1");
}

TEST_F(AutoProfileHook, AClientOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user";
    // Let anybody reach the socket, so that only the peer check stands in the way.
    const QByteArray path = instance_->socketPath().toLocal8Bit();
    // A QTemporaryDir is open to its owner alone, so the folder needs search permission for others
    // as well as the socket itself.
    ASSERT_EQ(::chmod(runtime_.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(path.constData(), 0777), 0);
    QSignalSpy reported(instance_.get(), &SingleInstance::focusReported);
    // Encoded before the fork, so that the child only has to send finished bytes.
    const std::vector<uint8_t> message = session::EncodeFocusReport(App("game"));
    const pid_t child = ::fork();
    // The child makes plain system calls and leaves with _exit, so that it runs no destructors or
    // exit handlers of the test process it was copied from. The group is given up before the user,
    // because setgid needs the rights that setuid takes away.
    if (child == 0) {
        // Exit status: 0 refused (closed without an answer), 1 answered, 2 could not try.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The extra byte copies the terminating zero of the path.
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()) + 1);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        // recv returns 1 if an answer byte came. A closed connection gives 0 and an error gives
        // -1, and both count as refused.
        char answer = 0;
        ::_exit(::recv(fd, &answer, 1, 0) == 1 ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    // WNOHANG returns 0 while the child still runs, so the event loop keeps turning and the
    // instance can take the connection and close it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the other user's report was answered; 2: it could not connect";
    // The connection was closed unread (the client saw no answer), so nothing can follow.
    EXPECT_FALSE(Controller().DebounceTimer().isActive());
    EXPECT_EQ(reported.count(), 0);
    EXPECT_EQ(keyboard_->ActiveProfile(), 0);
}

TEST_F(AutoProfileWindow, FocusOnAnX11DesktopSwitchesOncePerChangeAndNotWhileFocusStays)
{
    X11Desktop desktop;
    if (!desktop.Ready())
        GTEST_SKIP() << "needs Xvfb and openbox";
    const uint32_t game = desktop.MakeWindow("game");
    const uint32_t editor = desktop.MakeWindow("editor");
    // The focus settles on the editor before the program starts to follow it. The window
    // manager takes activation requests only for windows it manages already.
    X11FocusSource probe(desktop.Display());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The activation is sent again on each poll, because a request made before the window
            // manager has taken over the window is lost.
            desktop.Activate(editor);
            const auto current = probe.Current();
            return current && current->appId == "editor";
        },
        5000));
    Controller().StartFocusSource(desktop.Display());
    ASSERT_EQ(Controller().SourceKind(), FocusSourceKind::X11);

    desktop.Activate(game);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard_->ActiveProfile() == 1; }, 5000));
    EXPECT_EQ(ProfileWrites(), 1);
    EXPECT_EQ(session_->AutoProfile().Status().window.appId, "game");
    // The game asks for the focus it has, then the editor takes it: the X server tells of
    // both in that order, so the editor's switch is the witness that the first was handled.
    desktop.Activate(game);
    desktop.Activate(editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard_->ActiveProfile() == 2; }, 5000));
    EXPECT_EQ(ProfileWrites(), 2) << "no write while focus stays";
    // Going back to a window seen before is a real change again, so it costs exactly one more
    // write.
    desktop.Activate(game);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard_->ActiveProfile() == 1; }, 5000));
    EXPECT_EQ(ProfileWrites(), 3);
}

} // namespace
} // namespace vexlo::ui
