// SPDX-License-Identifier: GPL-3.0-or-later
// Idle on an X11 session without a screen-saver service, from the X server's own idle time
// (MIT-SCREEN-SAVER) under Xvfb, with input sent by xdotool as a person's would be.
#include "ui/idle/X11IdleSource.h"
#include "support/X11Desktop.h"
#include "ui/UiTestMain.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace vexlo::ui {
namespace {

using namespace std::chrono_literals;
constexpr int kWaitMs = 15000;

TEST(X11IdleSource, IdleAfterTheDelayWithoutInputAndActiveAgainAtTheNextInput)
{
    TestApp(); // the source's timer and socket notifier need the program's event loop
    X11Desktop desktop;
    if (!desktop.Ready())
        GTEST_SKIP() << "Xvfb and openbox are needed (scripts/deps.sh installs them)";
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (xdotool.isEmpty())
        GTEST_SKIP() << "xdotool is needed (scripts/deps.sh installs it)";
    auto input = [&](int x) {
        QProcess move;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", desktop.Display());
        move.setProcessEnvironment(env);
        move.start(xdotool, { "mousemove", QString::number(x), "20" });
        return move.waitForFinished() && move.exitCode() == 0;
    };

    X11IdleSource source(desktop.Display());
    ASSERT_TRUE(source.IsAvailable());
    ASSERT_TRUE(input(10));
    const auto fresh = source.IdleTime();
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.IdleTime().value_or(0ms) > *fresh; }, kWaitMs))
        << "the idle time grows while no input comes";

    QSignalSpy changes(&source, &X11IdleSource::idleChanged);
    const auto delay = 3000ms;
    source.Start(delay);
    EXPECT_TRUE(changes.isEmpty());
    // Not idle yet: one wait until the delay would be reached, not a poll.
    EXPECT_GT(source.Timer().remainingTime(), 0);
    EXPECT_LE(source.Timer().interval(), int(delay.count()));
    ASSERT_TRUE(changes.wait(kWaitMs));
    EXPECT_EQ(changes.at(0).at(0).toBool(), true);
    EXPECT_GE(source.IdleTime().value_or(0ms), delay);
    EXPECT_EQ(source.Timer().interval(), int(X11IdleSource::kWatchInterval.count()));

    ASSERT_TRUE(input(200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 2; }, kWaitMs));
    EXPECT_EQ(changes.at(1).at(0).toBool(), false);
    // Noticed within one watch interval of the input: the next wait is for the rest of the delay.
    EXPECT_GT(source.Timer().interval(), int(X11IdleSource::kWatchInterval.count()))
        << "active again: back to one wait for the delay";
}

} // namespace
} // namespace vexlo::ui
