// SPDX-License-Identifier: GPL-3.0-or-later

#include "UiTestMain.h"
#include "support/X11Desktop.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vexlo::ui {
namespace {

const QString kProgramDir = VEXLO_PROGRAM_DIR;
constexpr int kWaitMs = 10000;
constexpr const char* kNoTrayLine = "vexlo: no notification area";

// The real program on a virtual X11 desktop (Xvfb with openbox), used through the mouse and
// keyboard as a person would (xdotool), with and without a tray (trayer) on that desktop.
// No keyboard is attached.
class DesktopTray : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        if (!desktop_.Ready() || QStandardPaths::findExecutable("xdotool").isEmpty()
            || QStandardPaths::findExecutable("xprop").isEmpty())
            GTEST_SKIP() << "needs Xvfb, openbox, xdotool and xprop";
        ASSERT_TRUE(home_.isValid());
    }
    void TearDown() override
    {
        for (QProcess* p : { &second_, &program_, &tray_ }) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(3000);
        }
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", desktop_.Display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("WAYLAND_DISPLAY");
        // No session bus: no StatusNotifier host either, only the X11 tray counts.
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("HOME", home_.path());
        env.insert("XDG_RUNTIME_DIR", home_.path());
        env.insert("XDG_CONFIG_HOME", home_.path() + "/config");
        env.insert("XDG_DATA_HOME", home_.path() + "/data");
        env.insert("VEXLO_HIDRAW_ROOT", home_.path() + "/no-hidraw");
        return env;
    }

    void Start(QProcess& process, const QString& program, const QStringList& arguments)
    {
        process.setProcessEnvironment(Environment());
        process.start(program, arguments);
        ASSERT_TRUE(process.waitForStarted(kWaitMs)) << program.toStdString();
    }

    QStringList Run(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.start(program, arguments);
        process.waitForFinished(kWaitMs);
        return QString::fromLocal8Bit(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    // The program's viewable top-level windows other than `except`, by their title.
    QStringList ShownWindows(const QString& except = {}) const
    {
        QStringList ids = Run("xdotool", { "search", "--onlyvisible", "--name", "^Vexlo$" });
        ids.removeAll(except);
        return ids;
    }

    QString WindowState(const QString& id) const { return Run("xprop", { "-id", id, "WM_STATE" }).join(' '); }

    X11Desktop desktop_;
    QTemporaryDir home_;
    QProcess tray_;
    QProcess program_;
    QProcess second_;
};

TEST_F(DesktopTray, WithATrayALeftClickOnTheIconOpensTheWindow)
{
    if (QStandardPaths::findExecutable("trayer").isEmpty())
        GTEST_SKIP() << "needs trayer";
    Start(
        tray_, "trayer", { "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24" });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !Run("xdotool", { "search", "--class", "trayer" }).isEmpty();
        },
        kWaitMs));
    // As the autostart entry starts it: the icon docks, the window stays closed.
    Start(program_, kProgramDir + "/vexlo", { "/Start" });
    QString icon;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            icon = Run("xdotool", { "search", "--onlyvisible", "--class", "vexlo" }).value(0);
            return !icon.isEmpty();
        },
        kWaitMs));
    QTest::qWait(500);
    ASSERT_TRUE(ShownWindows(icon).isEmpty());

    Run("xdotool", { "mousemove", "--window", icon, "6", "6", "click", "1" });
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ShownWindows(icon).isEmpty(); }, kWaitMs));
    EXPECT_FALSE(QString::fromLocal8Bit(program_.readAllStandardError()).contains(kNoTrayLine));
}

TEST_F(DesktopTray, WithoutATrayTheWindowOpensAtStartAndOnlyMinimises)
{
    // Started by the user: the window opens without a keyboard, and says once why it stays.
    Start(program_, kProgramDir + "/vexlo", {});
    QString window;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window = ShownWindows().value(0);
            return !window.isEmpty();
        },
        kWaitMs));

    // Alt+F4, which the window manager turns into a close request: minimised, not gone.
    Run("xdotool", { "windowactivate", "--sync", window });
    Run("xdotool", { "key", "alt+F4" });
    EXPECT_TRUE(QTest::qWaitFor([&] { return WindowState(window).contains("Iconic"); }, kWaitMs))
        << WindowState(window).toStdString();

    // Starting it again (the menu entry) brings it back.
    Start(second_, kProgramDir + "/vexlo", {});
    ASSERT_TRUE(second_.waitForFinished(kWaitMs));
    EXPECT_EQ(second_.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return WindowState(window).contains("Normal"); }, kWaitMs))
        << WindowState(window).toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(program_.readAllStandardError()).count(kNoTrayLine), 1);
}

} // namespace
} // namespace vexlo::ui
