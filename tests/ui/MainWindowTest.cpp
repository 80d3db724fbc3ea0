// SPDX-License-Identifier: GPL-3.0-or-later

#include "UiTestMain.h"

#include "settings/Texts.h"
#include "ui/app/SingleInstance.h"
#include "ui/common/WindowMessages.h"
#include "ui/mainwindow/CVexloDlg.h"
#include "ui/mainwindow/MainControls.h"
#include "ui/mainwindow/NoKeyboardPanel.h"
#include "ui/mainwindow/PresenceBridge.h"
#include "ui/tray/CTrayIcon.h"
#include "ui/tray/TrayIcons.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace vexlo::ui {
namespace {

// The build passes in the folder that holds the program, its skins and its help, so the tests use
// the same files as a start of the built program.
const QString kProgramDir = VEXLO_PROGRAM_DIR;

// A running instance in this process: the main window on the built skin, listening on the
// socket a started program finds through XDG_RUNTIME_DIR.
class RunningInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets need an application object, so it has to exist before the window is made.
        TestApp();
        ASSERT_TRUE(runtime_.isValid() && home_.isValid());
        texts_ = std::make_unique<settings::Texts>(kProgramDir.toStdString());
        MainWindowEnv env;
        env.programFolder = kProgramDir;
        env.mainSkinFile = kProgramDir + "/Skins/Main.ini";
        env.skinFolder = kProgramDir + "/Skins";
        env.helpFolder = kProgramDir + "/Help";
        env.texts = texts_.get();
        env.languageIndex = [] { return 0; };
        // The callbacks capture this and read the fixture's fields when they are called, so a test
        // can still change browserOpens_ or trayShown_ after the window is built.
        env.openHelp = [this] { ++helpRequests_; };
        env.openUrl = [this](const QUrl& url) {
            openedUrls_ << url;
            return browserOpens_;
        };
        env.trayAvailable = [this] { return trayShown_; };
        // Unlike the callbacks' fields, the home page is read here once and must be set before
        // SetUp runs.
        env.homePage = homePage_;
        // The name is put together from the runtime folder, the fixed instance name and the user
        // id. A started program has to arrive at the same path, or it would not find this
        // instance.
        instance_ = std::make_unique<SingleInstance>(
            QString("%1/%2-%3").arg(runtime_.path(), kInstanceMutexName).arg(getuid()));
        env.closeInstance = [this] { instance_->Close(); };
        window_ = std::make_unique<CVexloDlg>(std::move(env));
        ASSERT_TRUE(instance_->Listen());
        // The window is the connection's context object, so the connection ends with it and the
        // captured raw pointer is not used after the window is gone.
        QObject::connect(instance_.get(), &SingleInstance::messageReceived, window_.get(),
            [w = window_.get()](uint32_t m, uint32_t tag) { w->SendMessage(m, tag); });
        window_->OnInitDialog();
        QCoreApplication::processEvents(); // WM_INIT_DONE
    }

    // Starts the program with these arguments and serves events until it ends.
    int StartProgram(const QStringList& arguments, const QString& program = kProgramDir + "/vexlo")
    {
        QProcess process;
        // The child inherits the normal environment with a few changes: the runtime folder leads
        // it to this instance, the home folders keep it off the user's settings, and a hidraw
        // folder that does not exist gives it no keyboard.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        env.insert("HOME", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.path() + "/config");
        env.insert("XDG_DATA_HOME", home_.path() + "/data");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VEXLO_HIDRAW_ROOT", home_.path() + "/no-hidraw");
        process.setProcessEnvironment(env);
        // An event loop is needed instead of a blocking wait: the child sends its message to the
        // instance in this very thread, which has to serve events to answer.
        QEventLoop loop;
        // Connected before the start, so the end of a very short run is not missed.
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        process.start(program, arguments);
        loop.exec();
        // After 15 seconds the child may still be running. It is killed and waited for, so that no
        // process outlives the test.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        // A crash gives -1 just as a time-out does, and neither can be taken for an exit code of
        // 0.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir runtime_;
    QTemporaryDir home_;
    std::unique_ptr<settings::Texts> texts_;
    std::unique_ptr<SingleInstance> instance_;
    // Members are destroyed in reverse order, so the window goes before the texts and the instance
    // it uses.
    std::unique_ptr<CVexloDlg> window_;
    int helpRequests_ = 0;
    QList<QUrl> openedUrls_;
    bool browserOpens_ = true;
    bool trayShown_ = true;
    QUrl homePage_;
};

// The same, built with a home page.
class RunningInstanceWithHomePage : public RunningInstance {
protected:
    // The constructor runs before SetUp, which is the last moment for the address to reach the
    // window's environment.
    RunningInstanceWithHomePage() { homePage_ = QUrl("https://vexlo.invalid/"); }
};

TEST_F(RunningInstance, StartsHiddenAsToolWindow)
{
    EXPECT_TRUE(window_->initialised());
    EXPECT_FALSE(window_->isVisible());
    // The window is a tool window while it waits hidden and becomes a dialog when it is opened,
    // which the next test checks.
    EXPECT_EQ(window_->windowType(), Qt::Tool);
    EXPECT_EQ(window_->size(), QSize(1080, 600));
    EXPECT_EQ(window_->Button(IDC_OK)->text(), "OK");
}

TEST_F(RunningInstance, SecondStartWithoutAKeyboardOpensTheWindowThatSaysWhatToDo)
{
    // The started program finds this instance, hands over its request and ends with 0; the effect
    // shows in this process's window.
    EXPECT_EQ(StartProgram({}), 0);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->windowType(), Qt::Dialog);
    const NoKeyboardPanel* panel = window_->noKeyboardPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->title(), "No keyboard found");
    EXPECT_TRUE(panel->body().startsWith("Plug in your keyboard")) << panel->body().toStdString();

    // The presence thread meets a node that refuses this user: the text names the node and
    // the fix. Then the keyboard attaches and the window shows its controls.
    PresenceBridge bridge(*window_);
    std::thread refused([&] {
        bridge.KeyboardNotFound(device::OpenFailure::NoAccess, "/dev/hidraw3#vid_0c45&pid_5004&mi_00");
    });
    // Joining without serving events works only because KeyboardNotFound does not wait for the
    // window; its report is handled in the wait below.
    refused.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->body().contains("/dev/hidraw3:"); }, 5000));
    // The device path goes on after the node's name with a # and ids. Only the part before it,
    // /dev/hidraw3, may reach the user.
    EXPECT_FALSE(panel->body().contains('#'));
    EXPECT_TRUE(panel->body().contains("udevadm trigger --subsystem-match=hidraw"));
    std::thread attached([&] { bridge.ProfileSync(); });
    // ProfileSync waits for the window's thread, so events are served before the join; joining
    // first would leave both threads waiting.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    attached.join();
    bridge.Close();
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(RunningInstance, WithoutATrayTheWindowMinimisesInsteadOfHiding)
{
    trayShown_ = false;
    EXPECT_EQ(StartProgram({}), 0);
    ASSERT_TRUE(window_->isVisible());
    window_->close(); // Alt+F4
    // Hiding without a tray icon would leave the user no way back to the window, so the close
    // request only minimises it.
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->isMinimized());
    // A further start must also restore a minimised window, not just show a hidden one.
    EXPECT_EQ(StartProgram({}), 0);
    EXPECT_FALSE(window_->isMinimized());

    // The keyboard comes and goes: the window stays, telling that it is gone.
    PresenceBridge bridge(*window_);
    std::atomic<bool> told { false };
    // The first call waits for the window, so the three run in a thread of their own while this
    // one serves events until told is set.
    std::thread device([&] {
        bridge.ProfileSync();
        bridge.KeyboardRemoved();
        bridge.HideMain();
        told = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.load(); }, 5000));
    device.join();
    bridge.Close();
    QCoreApplication::processEvents(); // the posted HideMain
    // A request to hide is not obeyed without a tray. The window stays and shows the panel in
    // place of the controls.
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(window_->noKeyboardPanel()->isVisible());

    // With a tray the same close request hides the window.
    trayShown_ = true;
    window_->close();
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(RunningInstanceWithHomePage, HomeButtonNamesTheHomePageAndGivesTheAddressWhenNoBrowserOpens)
{
    // With a keyboard reported, opening the window shows its controls instead of the panel for a
    // missing keyboard.
    window_->ReportKeyboardPresence(true);
    window_->OnCommand(ID_TRAY_OPEN);
    CPngButton* home = window_->Button(IDC_WEB_FIRST);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->toolTipText(), "Home page\nhttps://vexlo.invalid/");
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(openedUrls_, QList<QUrl> { QUrl("https://vexlo.invalid/") });

    browserOpens_ = false;
    QString told;
    // The message box runs its own event loop inside the click below. The timer is set beforehand
    // and fires in that loop, where it reads the text and closes the box; otherwise the click
    // would not return.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            told = box->text();
            box->accept();
        }
    });
    QTest::mouseClick(window_->Button(IDC_LINK), Qt::LeftButton);
    EXPECT_EQ(told, "No web browser could be opened. The address is: https://vexlo.invalid/");
    // With a home page set, a browser that does not open leads to the message with the address,
    // not to the help.
    EXPECT_EQ(helpRequests_, 0);
}

// Built without a home page, the window names no address: the home button and the link
// open the help, and the buttons of pages the project does not have are not shown.
TEST_F(RunningInstance, WithoutAHomePageTheWebButtonsOpenTheHelp)
{
    window_->ReportKeyboardPresence(true);
    window_->OnCommand(ID_TRAY_OPEN);
    CPngButton* home = window_->Button(IDC_WEB_FIRST);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->toolTipText(), "Help");
    EXPECT_EQ(home->accessibleName(), "Help");
    QTest::mouseClick(home, Qt::LeftButton);
    QTest::mouseClick(window_->Button(IDC_LINK), Qt::LeftButton);
    // One request comes from the home button and one from the link.
    EXPECT_EQ(helpRequests_, 2);
    EXPECT_TRUE(openedUrls_.isEmpty());
    // The window is open here, so isVisible tells about the button itself; in a hidden window it
    // would be false for every button.
    EXPECT_FALSE(window_->Button(IDC_WEB_FIRST + 1)->isVisible());
    EXPECT_FALSE(window_->Button(IDC_WEB_FIRST + 2)->isVisible());
}

TEST_F(RunningInstance, SecondStartShowsTheWindowWhenAKeyboardIsThere)
{
    window_->ReportKeyboardPresence(true);
    EXPECT_EQ(StartProgram({ "/start" }), 0);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(window_->windowType(), Qt::Dialog);
}

TEST_F(RunningInstance, KillEndsTheRunningInstance)
{
    // The switches are taken in any letter case and with either prefix, and kill wins even when a
    // start switch comes before it.
    for (const QStringList& args : { QStringList { "/kIlL" }, QStringList { "/Start", "--KILL" } }) {
        // Each pass watches the window that exists now, since SetUp makes a new one at the end of
        // the pass.
        QSignalSpy exits(window_.get(), &CVexloDlg::exitRequested);
        EXPECT_EQ(StartProgram(args), 0);
        EXPECT_EQ(exits.count(), 1);
        // The exit request has also closed the socket, so by now a new instance could take its
        // place.
        EXPECT_FALSE(instance_->IsListening());
        ASSERT_TRUE(instance_->Listen());
        // SetUp replaces the texts and the instance before the window, so the old window, which
        // uses both, has to go first.
        window_ = nullptr;
        SetUp();
    }
}

TEST_F(RunningInstance, MessagesWithAWrongTagAreIgnored)
{
    QSignalSpy exits(window_.get(), &CVexloDlg::exitRequested);
    window_->ReportKeyboardPresence(true);
    std::atomic<bool> delivered { false };
    std::thread sender([&] {
        // The tags are swapped: the show message carries the one for kill and the exit message the
        // one for open. Sending waits for an answer, so it runs in a thread while this one serves
        // events. The second is sent only if the first was delivered.
        delivered = instance_->SignalRunning(WM_SHOW_MAIN, kTagKill, 3000)
            && instance_->SignalRunning(WM_EXIT_APP, kTagOpen, 3000);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return delivered.load(); }, 5000));
    sender.join();
    // Delivery succeeds even though the window ignores the messages, so the sender cannot tell a
    // refused message from an obeyed one.
    EXPECT_TRUE(delivered.load());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(exits.count(), 0);
    // SendMessage tells directly whether a message was taken, and a tag that belongs to another
    // message makes it false here as well.
    EXPECT_FALSE(window_->SendMessage(WM_INIT_DONE, kTagOpen));
    EXPECT_FALSE(window_->SendMessage(WM_LANGUAGE_CHANGED, kTagInit));
}

TEST_F(RunningInstance, OnlyTheOwnerMayUseTheSocket)
{
    struct stat st { };
    ASSERT_EQ(::stat(instance_->socketPath().toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    // The mask 077 keeps the bits of group and others; for a mode of 0700 or 0600 nothing is left.
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
}

TEST(SingleInstanceSocket, AStaleSocketFileMeansNoRunningInstance)
{
    TestApp();
    QTemporaryDir dir;
    const QString path = dir.filePath("instance");
    {
        SingleInstance first(path);
        ASSERT_TRUE(first.Listen());
        EXPECT_TRUE(first.IsListening());
    }
    // A crashed instance leaves its socket file behind.
    ::close(::open(path.toLocal8Bit().constData(), O_CREAT | O_WRONLY, 0600));
    SingleInstance second(path);
    // The file left here is a plain one with nobody behind it, so sending fails, and Listen then
    // replaces it.
    EXPECT_FALSE(second.SignalRunning(WM_SHOW_MAIN, kTagOpen, 500));
    EXPECT_TRUE(second.Listen());
}

TEST(SingleInstanceSocket, ASocketSomeoneAnswersOnIsNeverTaken)
{
    TestApp();
    QTemporaryDir dir;
    const QString path = dir.filePath("instance");
    SingleInstance first(path);
    ASSERT_TRUE(first.Listen());
    SingleInstance second(path);
    // Here the first instance does answer, which is what sets this case apart from a stale file:
    // the path stays with it.
    EXPECT_FALSE(second.Listen());
    EXPECT_FALSE(second.IsListening());
    // The first instance still gets the message of a later start.
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    // The later start waits for an answer from the first instance, which lives in this thread,
    // hence the separate thread and the wait that serves events.
    std::thread later([&] { SingleInstance(path).SignalRunning(WM_SHOW_MAIN, kTagOpen, 3000); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
    later.join();
}

TEST(SingleInstanceSocket, OfStartsAtTheSameMomentExactlyOneListens)
{
    TestApp();
    QTemporaryDir dir;
    const QString path = dir.filePath("instance");
    // A stale socket file of a crashed instance makes every start try to replace it.
    ::close(::open(path.toLocal8Bit().constData(), O_CREAT | O_WRONLY, 0600));
    constexpr int kStarts = 6;
    std::atomic<int> listening { 0 };
    std::atomic<int> done { 0 };
    std::vector<std::thread> starts;
    for (int i = 0; i < kStarts; ++i)
        starts.emplace_back([&] {
            // Each thread has an instance of its own on the same path, as separate programs would.
            SingleInstance instance(path);
            if (instance.Listen())
                ++listening;
            // Counted after the attempt to listen. If the winner's instance were destroyed before
            // the count reached 6, the path would be free again and a slower start could rightly
            // take it, giving 2 in the end.
            ++done;
            // The one that listens keeps listening until every other start has looked.
            while (done.load() < kStarts)
                std::this_thread::yield();
        });
    for (std::thread& t : starts)
        t.join();
    EXPECT_EQ(listening.load(), 1);
}

TEST_F(RunningInstance, AMissingBackgroundPictureEndsTheProgramWithZero)
{
    // A copy of the program whose skin names a background that is not there; it must end
    // by itself (a started program would otherwise wait in the tray until killed).
    QTemporaryDir program;
    ASSERT_TRUE(QDir().mkpath(program.filePath("Skins")));
    // The copy keeps the file's permissions, so it can be started like the original.
    ASSERT_TRUE(QFile::copy(kProgramDir + "/vexlo", program.filePath("vexlo")));
    QFile ini(program.filePath("Skins/Main.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[SCREEN]\nMain=absent.png\n");
    // Closing writes the buffered text out before the program reads the file.
    ini.close();
    // With the instance still listening, the program would hand over to it and end with 0 for that
    // reason, without ever loading the skin.
    instance_->Close();
    EXPECT_EQ(StartProgram({}, program.filePath("vexlo")), 0);
}

TEST_F(RunningInstance, CloseRequestHidesButTheCloseControlExits)
{
    QSignalSpy exits(window_.get(), &CVexloDlg::exitRequested);
    window_->ReportKeyboardPresence(true);
    window_->OnCommand(ID_TRAY_OPEN);
    ASSERT_TRUE(window_->isVisible());
    // A dialog normally closes on Escape, and Return may press its default button; this window
    // stays open on both.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QTest::keyClick(window_.get(), Qt::Key_Return);
    EXPECT_TRUE(window_->isVisible());
    window_->close(); // Alt+F4
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(exits.count(), 0);
    window_->OnCommand(IDC_HELP);
    EXPECT_EQ(helpRequests_, 1);
    // The close control asks for the exit through the signal, while the close request above only
    // hid the window.
    window_->Button(IDC_CLOSE)->click();
    EXPECT_EQ(exits.count(), 1);
}

TEST_F(RunningInstance, AboutOpensOnceAndRemovalHides)
{
    window_->OnCommand(ID_TRAY_ABOUT);
    CAboutDlg* about = window_->aboutBox();
    ASSERT_NE(about, nullptr);
    window_->OnCommand(ID_TRAY_ABOUT);
    // The second command brings back the same box instead of making another.
    EXPECT_EQ(window_->aboutBox(), about);
    EXPECT_EQ(about->windowTitle().toStdString(), texts_->GetText("LANG_ABOUT_TITLE", 0));
    // Each wrapped text has the whole height it takes.
    for (const char* name : { "about1206", "about1205" }) {
        const auto* text = about->findChild<QLabel*>(name);
        ASSERT_NE(text, nullptr) << name;
        // A label that got less height than its wrapped text needs at this width would cut off the
        // last lines.
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << name;
    }
    // The box names the program's version and its licence.
    const auto* version = about->findChild<QLabel*>("aboutVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(QRegularExpression("^Vexlo \\d+\\.\\d+\\.\\d+$").match(version->text()).hasMatch())
        << version->text().toStdString();
    EXPECT_TRUE(about->findChild<QLabel*>("about1205")->text().contains("GNU General Public License"));
    window_->ReportKeyboardPresence(true);
    window_->OnCommand(ID_TRAY_OPEN);
    EXPECT_TRUE(window_->isVisible());
    window_->SendMessage(WM_KEYBOARD_REMOVED, 0);
    // With a tray available the removed keyboard takes the window away; without one it would stay.
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(RunningInstance, FlipButtonsSwapTheActiveTopRow)
{
    // The two top rows share the place and one of them is active at a time: 1010 and 1013 are
    // buttons of the first, the ids from IDC_D1 on belong to the second.
    EXPECT_TRUE(window_->Button(1010)->isEnabled());
    EXPECT_FALSE(window_->Button(IDC_D1)->isEnabled());
    window_->OnCommand(IDC_FLIP1);
    EXPECT_FALSE(window_->Button(1010)->isEnabled());
    EXPECT_TRUE(window_->Button(IDC_D1 + 5)->isEnabled());
    window_->OnCommand(IDC_FLIP2);
    EXPECT_TRUE(window_->Button(1013)->isEnabled());
    EXPECT_FALSE(window_->Button(IDC_D1)->isEnabled());
}

TEST_F(RunningInstance, DeviceThreadReportsReachTheWindowUntilClosed)
{
    PresenceBridge bridge(*window_);
    std::atomic<int> step { 0 };
    std::thread device([&] {
        bridge.ProfileSync(); // sent: returns once the window knows the keyboard is there
        step = window_->keyboardPresent() ? 1 : -1;
        bridge.ShowMain();
        // The thread is held here until the bridge is closed, so the next report is certain to
        // come after Close.
        while (step.load() != 2)
            std::this_thread::yield();
        bridge.KeyboardRemoved(); // after Close: returns at once, changes nothing
        step = 3;
    });
    // Both conditions are needed: step becomes 1 once ProfileSync has returned, and the window
    // shows only when this loop has also served ShowMain.
    ASSERT_TRUE(QTest::qWaitFor([&] { return step.load() == 1 && window_->isVisible(); }, 5000));
    bridge.Close();
    // Set after Close has returned; the other way round the removal could still get through.
    step = 2;
    ASSERT_TRUE(QTest::qWaitFor([&] { return step.load() == 3; }, 5000));
    device.join();
    // A report that had been queued in spite of Close would be handled here and change the two
    // results below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window_->keyboardPresent());
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(RunningInstance, OffX11NoTrayIconIsMadeWithoutATray)
{
    // The offscreen platform, as Wayland without a StatusNotifier host, has no tray: no icon
    // is made (Qt's fall-back there would be the X11 tray), but what it would show is kept.
    // On X11 the icon is made and docks when a tray appears (DesktopTrayTest).
    ASSERT_NE(window_->tray(), nullptr);
    EXPECT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_FALSE(window_->tray()->IsAdded());
    EXPECT_EQ(window_->tray()->findChild<QSystemTrayIcon*>(), nullptr);
    EXPECT_EQ(window_->tray()->tip().toStdString(), texts_->GetText("KEYBOARD_TRAY_DESC", 0));
    window_->RequestTrayIcon(device::kTrayIconConnected);
    // The window's requests still reach the tray object, which remembers the icon's id without
    // having an icon to show it on.
    EXPECT_EQ(window_->tray()->iconId(), device::kTrayIconConnected);
    window_->OnCommand(ID_TRAY_EXIT);
    // Leaving through the tray's exit command works without an icon too and does not make one.
    EXPECT_FALSE(window_->tray()->IsAdded());
}

TEST(TrayIconArt, TheThreeIconsLookDifferent)
{
    TestApp();
    const QImage off = TrayIconFor(device::kTrayIconDisconnected).pixmap(32, 32).toImage();
    const QImage on = TrayIconFor(device::kTrayIconConnected).pixmap(32, 32).toImage();
    const QImage alt = TrayIconFor(device::kTrayIconAlt).pixmap(32, 32).toImage();
    EXPECT_FALSE(off.isNull());
    // Images are compared by their pixels, and the three comparisons cover each pair, so no two
    // states look the same at 32 by 32.
    EXPECT_NE(off, on);
    EXPECT_NE(on, alt);
    EXPECT_NE(off, alt);
}

} // namespace
} // namespace vexlo::ui
