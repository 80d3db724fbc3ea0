#include "UiTestMain.h"

#include "settings/Texts.h"
#include "ui/app/SingleInstance.h"
#include "ui/common/WindowMessages.h"
#include "ui/mainwindow/CVexloDlg.h"
#include "ui/mainwindow/MainControls.h"
#include "ui/mainwindow/PresenceBridge.h"
#include "ui/tray/TrayIcons.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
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

const QString kProgramDir = VEXLO_PROGRAM_DIR;

// A running instance in this process: the main window on the built skin, listening on the
// socket a started program finds through XDG_RUNTIME_DIR.
class RunningInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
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
        env.openHelp = [this] { ++helpRequests_; };
        instance_ = std::make_unique<SingleInstance>(
            QString("%1/%2-%3").arg(runtime_.path(), kInstanceMutexName).arg(getuid()));
        env.closeInstance = [this] { instance_->Close(); };
        window_ = std::make_unique<CVexloDlg>(std::move(env));
        ASSERT_TRUE(instance_->Listen());
        QObject::connect(instance_.get(), &SingleInstance::messageReceived, window_.get(),
            [w = window_.get()](uint32_t m, uint32_t tag) { w->SendMessage(m, tag); });
        window_->OnInitDialog();
        QCoreApplication::processEvents(); // WM_INIT_DONE
    }

    // Starts the program with these arguments and serves events until it ends.
    int StartProgram(const QStringList& arguments, const QString& program = kProgramDir + "/vexlo")
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        env.insert("HOME", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.path() + "/config");
        env.insert("XDG_DATA_HOME", home_.path() + "/data");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VEXLO_HIDRAW_ROOT", home_.path() + "/no-hidraw");
        process.setProcessEnvironment(env);
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        process.start(program, arguments);
        loop.exec();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir runtime_;
    QTemporaryDir home_;
    std::unique_ptr<settings::Texts> texts_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<CVexloDlg> window_;
    int helpRequests_ = 0;
};

TEST_F(RunningInstance, StartsHiddenAsToolWindow)
{
    EXPECT_TRUE(window_->initialised());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(window_->windowType(), Qt::Tool);
    EXPECT_EQ(window_->size(), QSize(1080, 600));
    EXPECT_EQ(window_->Button(IDC_OK)->text(), "OK");
}

TEST_F(RunningInstance, SecondStartEndsAndShowsTheNoKeyboardMessage)
{
    EXPECT_EQ(StartProgram({}), 0);
    ASSERT_NE(window_->noDevicePrompt(), nullptr);
    EXPECT_TRUE(window_->noDevicePrompt()->isVisible());
    EXPECT_FALSE(window_->isVisible());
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
    for (const QStringList& args : { QStringList { "/kIlL" }, QStringList { "/Start", "--KILL" } }) {
        QSignalSpy exits(window_.get(), &CVexloDlg::exitRequested);
        EXPECT_EQ(StartProgram(args), 0);
        EXPECT_EQ(exits.count(), 1);
        EXPECT_FALSE(instance_->IsListening());
        ASSERT_TRUE(instance_->Listen());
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
        delivered = instance_->SignalRunning(WM_SHOW_MAIN, kTagKill, 3000)
            && instance_->SignalRunning(WM_EXIT_APP, kTagOpen, 3000);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return delivered.load(); }, 5000));
    sender.join();
    EXPECT_TRUE(delivered.load());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(exits.count(), 0);
    EXPECT_FALSE(window_->SendMessage(WM_INIT_DONE, kTagOpen));
    EXPECT_FALSE(window_->SendMessage(WM_LANGUAGE_CHANGED, kTagInit));
}

TEST_F(RunningInstance, OnlyTheOwnerMayUseTheSocket)
{
    struct stat st { };
    ASSERT_EQ(::stat(instance_->socketPath().toLocal8Bit().constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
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
    EXPECT_FALSE(second.SignalRunning(WM_SHOW_MAIN, kTagOpen, 500));
    EXPECT_TRUE(second.Listen());
}

TEST_F(RunningInstance, AMissingBackgroundPictureEndsTheProgramWithZero)
{
    // A copy of the program whose skin names a background that is not there; it must end
    // by itself (a started program would otherwise wait in the tray until killed).
    QTemporaryDir program;
    ASSERT_TRUE(QDir().mkpath(program.filePath("Skins")));
    ASSERT_TRUE(QFile::copy(kProgramDir + "/vexlo", program.filePath("vexlo")));
    QFile ini(program.filePath("Skins/Main.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[SCREEN]\nMain=absent.png\n");
    ini.close();
    instance_->Close();
    EXPECT_EQ(StartProgram({}, program.filePath("vexlo")), 0);
}

TEST_F(RunningInstance, CloseRequestHidesButTheCloseControlExits)
{
    QSignalSpy exits(window_.get(), &CVexloDlg::exitRequested);
    window_->ReportKeyboardPresence(true);
    window_->OnCommand(ID_TRAY_OPEN);
    ASSERT_TRUE(window_->isVisible());
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QTest::keyClick(window_.get(), Qt::Key_Return);
    EXPECT_TRUE(window_->isVisible());
    window_->close(); // Alt+F4
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(exits.count(), 0);
    window_->OnCommand(IDC_HELP);
    EXPECT_EQ(helpRequests_, 1);
    window_->Button(IDC_CLOSE)->click();
    EXPECT_EQ(exits.count(), 1);
}

TEST_F(RunningInstance, AboutOpensOnceAndRemovalHides)
{
    window_->OnCommand(ID_TRAY_ABOUT);
    CAboutDlg* about = window_->aboutBox();
    ASSERT_NE(about, nullptr);
    window_->OnCommand(ID_TRAY_ABOUT);
    EXPECT_EQ(window_->aboutBox(), about);
    EXPECT_EQ(about->windowTitle().toStdString(), texts_->GetText("LANG_ABOUT_TITLE", 0));
    window_->ReportKeyboardPresence(true);
    window_->OnCommand(ID_TRAY_OPEN);
    EXPECT_TRUE(window_->isVisible());
    window_->SendMessage(WM_KEYBOARD_REMOVED, 0);
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(RunningInstance, FlipButtonsSwapTheActiveTopRow)
{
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
        while (step.load() != 2)
            std::this_thread::yield();
        bridge.KeyboardRemoved(); // after Close: returns at once, changes nothing
        step = 3;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return step.load() == 1 && window_->isVisible(); }, 5000));
    bridge.Close();
    step = 2;
    ASSERT_TRUE(QTest::qWaitFor([&] { return step.load() == 3; }, 5000));
    device.join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window_->keyboardPresent());
    EXPECT_TRUE(window_->isVisible());
}

TEST(TrayIconArt, TheThreeIconsLookDifferent)
{
    TestApp();
    const QImage off = TrayIconFor(device::kTrayIconDisconnected).pixmap(32, 32).toImage();
    const QImage on = TrayIconFor(device::kTrayIconConnected).pixmap(32, 32).toImage();
    const QImage alt = TrayIconFor(device::kTrayIconAlt).pixmap(32, 32).toImage();
    EXPECT_FALSE(off.isNull());
    EXPECT_NE(off, on);
    EXPECT_NE(on, alt);
    EXPECT_NE(off, alt);
}

} // namespace
} // namespace vexlo::ui
