// SPDX-License-Identifier: GPL-3.0-or-later
// Automatic profile switching inside a real desktop started headless by the run-under-*.sh
// scripts (VEXLO_LIVE_DESKTOP names it): the program picks its focus source by itself, two
// windows of different application ids take the focus in turn, and the simulated keyboard's
// profile follows with one write per focus change.
#include "ui/BoundWindow.h"

#include "desktop/DesktopBus.h"
#include "desktop/DesktopScripts.h"
#include "device/Commands.h"
#include "lighting/LightingRecord.h"
#include "ui/app/DesktopLinks.h"
#include "ui/autoprofile/AutoProfileView.h"
#include "ui/idle/IdleLightsView.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <iostream>
#include <memory>
#include <vector>

namespace vexlo::ui {
namespace {

// A base fixture writes two window rules to the store, attaches the simulated keyboard and clears
// its request log; a derived class for each desktop names the environment it needs, and its tests
// are skipped elsewhere. A test starts the focus source first and then opens windows as child
// processes. Each focus change goes through the controller's quiet time to the keyboard, where
// SettlesOn reads the active profile and ProfileWrites counts the status reports. Rules count
// profiles from 1 and the keyboard from 0, so the game's "class 2" is awaited as profile 1.
constexpr int kWaitMs = 10000;
// Each id serves twice, as the application id of a window and as the pattern of a rule, so both
// uses must keep the same text.
constexpr const char* kGame = "vexlo-test-game";
constexpr const char* kEditor = "vexlo-test-editor";

class LiveDesktop : public BoundWindow {
protected:
    void SetUp() override
    {
        // An unset variable reads as an empty string, which matches no desktop, so a plain run
        // skips. The check stands before the base SetUp, and TearDown relies on that.
        if (qEnvironmentVariable("VEXLO_LIVE_DESKTOP") != Desktop())
            GTEST_SKIP() << "runs inside " << Desktop().toStdString()
                         << " started by tests/desktop/run-under-" << Desktop().toStdString() << ".sh";
        BoundWindow::SetUp();
        store_->WriteProfileString(session::kAutoProfileSection, "Enabled", "1");
        store_->WriteProfileString(session::kAutoProfileSection, "RuleCount", "2");
        store_->WriteProfileString(
            session::kAutoProfileSection, "Rule01", std::string("class 2 on ") + kGame);
        store_->WriteProfileString(
            session::kAutoProfileSection, "Rule02", std::string("class 3 on ") + kEditor);
        // The rules are read from the store here, so the writes above have to come first.
        session_->AutoProfile().ReloadRules();
        // Profile 0 is named by neither rule, so the first window to take the focus must cause a
        // visible change.
        keyboard_->SetActiveProfile(0);
        Attach();
        // Drops what the attach itself sent, so that ProfileWrites starts from zero in the test.
        keyboard_->ClearRequests();
    }

    void TearDown() override
    {
        // Runs after a skipped SetUp too; the list is empty then.
        for (auto& window : windows_) {
            window->terminate();
            window->waitForFinished();
        }
        // The base is torn down only when its SetUp ran, which a skip prevents.
        if (!IsSkipped())
            BoundWindow::TearDown();
    }

    virtual QString Desktop() const = 0;

    AutoProfileController& Controller() { return window_->autoProfile().Controller(); }
    // What the rules dialog says of the focus source, in the window's language.
    QString SourceText()
    {
        return Controller().SourceText(
            [this](std::string_view key) { return QString::fromStdString(texts_->GetText(key)); });
    }

    // Opens a window with this application id; the desktop gives it the focus.
    void OpenWindow(const char* appId)
    {
        auto window = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Set in a copy of the environment, so the child becomes a Wayland client whatever
        // platform the test process itself uses.
        env.insert("QT_QPA_PLATFORM", "wayland");
        window->setProcessEnvironment(env);
        // Only the child's output is forwarded. Its standard input stays a pipe, which Retitle
        // writes to.
        window->setProcessChannelMode(QProcess::ForwardedChannels);
        window->start(VEXLO_TEST_WINDOW, { appId, QString(appId) + " window" });
        ASSERT_TRUE(window->waitForStarted());
        // Only a started window is kept, and its place in the list is the number Retitle takes.
        windows_.push_back(std::move(window));
    }

    // The window opened n-th (from 0) retitles itself.
    void Retitle(std::size_t n, const QString& title)
    {
        ASSERT_LT(n, windows_.size());
        // The window takes a title at each newline, so without the '\n' it would go on waiting.
        // The wait below covers the pipe only; whether the desktop has seen the title is for
        // SettlesOn to find out.
        windows_[n]->write((title + '\n').toUtf8());
        ASSERT_TRUE(windows_[n]->waitForBytesWritten());
    }

    // A title rule first: a window whose title matches it goes to profile 1.
    void AddTitleRuleFirst()
    {
        // The rules move down from the last one up: 02 goes to 03, then 01 to 02, and only then is
        // 01 overwritten. The other order would copy the title rule over both. Being first matters
        // because the retitled editor still matches its own class rule.
        store_->WriteProfileString(session::kAutoProfileSection, "RuleCount", "3");
        store_->WriteProfileString(session::kAutoProfileSection, "Rule03",
            store_->GetProfileString(session::kAutoProfileSection, "Rule02", ""));
        store_->WriteProfileString(session::kAutoProfileSection, "Rule02",
            store_->GetProfileString(session::kAutoProfileSection, "Rule01", ""));
        store_->WriteProfileString(session::kAutoProfileSection, "Rule01", "title-glob 1 on *chapter two*");
        session_->AutoProfile().ReloadRules();
    }

    // Counts since the last ClearRequests, so successive checks in a test see a running total.
    int ProfileWrites() const
    {
        int writes = 0;
        for (const auto& report : keyboard_->Requests())
            writes += report[device::kCommandOffset] == device::CMD_SET_STATUS;
        return writes;
    }

    // Waits for the profile, then past the quiet time, so that a late second write shows.
    bool SettlesOn(int profile)
    {
        // The wait keeps the event loop running, which the focus reports and the quiet-time timer
        // need.
        const bool reached = QTest::qWaitFor([&] { return keyboard_->ActiveProfile() == profile; }, kWaitMs);
        QTest::qWait(4 * AutoProfileController::kDebounceMs);
        // Only a timeout gets this message. A profile that was reached and then left again returns
        // false without it.
        if (!reached)
            ADD_FAILURE() << "the last focus change handled: \""
                          << session_->AutoProfile().Status().window.appId << '"';
        return reached && keyboard_->ActiveProfile() == profile;
    }

    std::vector<std::unique_ptr<QProcess>> windows_;
};

class Sway : public LiveDesktop {
protected:
    QString Desktop() const override { return QStringLiteral("sway"); }

    // The text is a whole sway command line and may hold several commands separated by semicolons,
    // which sway then runs in one go.
    void Focus(const QString& criteria)
    {
        QProcess swaymsg;
        swaymsg.start("swaymsg", { criteria });
        ASSERT_TRUE(swaymsg.waitForFinished());
        ASSERT_EQ(swaymsg.exitCode(), 0) << swaymsg.readAllStandardOutput().toStdString();
    }
};

TEST_F(Sway, TheProfileFollowsTheFocusedWindowWithOneWritePerFocusChange)
{
    Controller().StartFocusSource();
    ASSERT_EQ(Controller().SourceKind(), FocusSourceKind::Wlroots);
    OpenWindow(kGame);
    ASSERT_TRUE(SettlesOn(1)) << "the new game window has the focus";
    OpenWindow(kEditor);
    ASSERT_TRUE(SettlesOn(2));

    // From here the totals run 1, 2, 3: one for each of the two single changes and one for the
    // burst.
    keyboard_->ClearRequests();
    Focus(QString("[app_id=\"%1\"] focus").arg(kGame));
    ASSERT_TRUE(SettlesOn(1));
    EXPECT_EQ(ProfileWrites(), 1);
    Focus(QString("[app_id=\"%1\"] focus").arg(kEditor));
    ASSERT_TRUE(SettlesOn(2));
    EXPECT_EQ(ProfileWrites(), 2);

    // Through the game to the editor and back faster than the quiet time: one write.
    Focus(QString("[app_id=\"%1\"] focus; [app_id=\"%2\"] focus; [app_id=\"%1\"] focus").arg(kGame, kEditor));
    // The burst starts on the editor, profile 2, and ends on the game, so one write is needed.
    // Writing every step would bring the total to 5 and not 3.
    ASSERT_TRUE(SettlesOn(1));
    EXPECT_EQ(ProfileWrites(), 3);
}

// Debian 12's sway 1.7 (wlroots 0.15) offers org_kde_kwin_idle and not ext-idle-notify-v1.
TEST_F(Sway, TheIdleSourceIsNamedAndAProfileFocusedWhileDarkStaysDarkUntilActivity)
{
    // Three different values, so that a brightness restored to the wrong profile shows.
    const std::array<std::uint8_t, 1> own[] = { { 4 }, { 2 }, { 5 } };
    for (int p = 0; p < 3; ++p)
        keyboard_->SetParameters(lighting::ParamAddress(p, lighting::RecordOffset::Brightness), own[p]);
    auto brightness = [&] {
        std::array<int, 3> bytes {};
        for (int p = 0; p < 3; ++p)
            bytes[p] = keyboard_->LightingRecord(p).at(lighting::RecordOffset::Brightness);
        return bytes;
    };
    IdleLightsView& idle = window_->idleLights();
    idle.TrayAction().trigger();
    ASSERT_TRUE(idle.Enabled());
    EXPECT_FALSE(idle.SourceName().isEmpty()) << "sway offers an idle protocol";
    std::cout << "idle source: " << idle.SourceName().toStdString() << '\n';
    EXPECT_TRUE(idle.TrayAction().toolTip().contains(idle.SourceName()))
        << idle.TrayAction().toolTip().toStdString();

    Controller().StartFocusSource();
    // Idle is reported by a direct call, so the test need not wait for the desktop's own timeout.
    idle.OnIdle(true);
    // Only the active profile is darkened; the other two keep their own brightness.
    ASSERT_EQ(brightness(), (std::array { 0, 2, 5 }));
    OpenWindow(kGame);
    ASSERT_TRUE(SettlesOn(1));
    EXPECT_EQ(brightness(), (std::array { 0, 0, 5 })) << "the profile the focus picked comes up dark";
    idle.OnIdle(false);
    // One activity report restores both darkened profiles, each to its own value: 0 back to 4 and
    // 1 back to 2.
    EXPECT_EQ(brightness(), (std::array { 4, 2, 5 }));
}

// A desktop whose own script or extension tells the program over the bus.
class ScriptedDesktop : public LiveDesktop {
protected:
    // The bus name is taken and connected before the source starts, so that the script's or
    // extension's first report finds a receiver. The desktop variable and the script path are also
    // set before the start.
    void StartFocusSource(const char* currentDesktop)
    {
        ASSERT_TRUE(bus_.Register());
        ConnectDesktopBus(bus_, *window_);
        qputenv("XDG_CURRENT_DESKTOP", currentDesktop);
        Controller().SetKWinScriptFile(VEXLO_PACKAGING_DIR "/kwin/vexlo-focus/contents/code/main.js");
        Controller().StartFocusSource();
    }

    desktop::DesktopBus bus_;
};

class KWin : public ScriptedDesktop {
protected:
    QString Desktop() const override { return QStringLiteral("kwin"); }
};

TEST_F(KWin, TheProgramLoadsItsScriptAndTheProfileFollowsActivatedWindows)
{
    StartFocusSource("KDE");
    ASSERT_EQ(Controller().SourceKind(), FocusSourceKind::KWinScript);
    EXPECT_TRUE(desktop::KWinScriptLoaded()) << SourceText().toStdString();
    OpenWindow(kGame);
    ASSERT_TRUE(SettlesOn(1));
    OpenWindow(kEditor);
    ASSERT_TRUE(SettlesOn(2));
    // Counted since SetUp: 0 to 1 for the game, then 1 to 2 for the editor.
    EXPECT_EQ(ProfileWrites(), 2);

    // The focused window retitles itself to match the title rule.
    AddTitleRuleFirst();
    // Window 1 is the editor, opened second. Its new title "vexlo-test-editor chapter two" fits
    // "*chapter two*", and that rule picks profile 0.
    Retitle(1, QString(kEditor) + " chapter two");
    ASSERT_TRUE(SettlesOn(0)) << "a title change of the active window is reported";

    // Automatic switching turned off in the tray unloads the script.
    window_->autoProfile().TrayAction().trigger();
    // Checked without a wait, so the unloading has to be complete when the tray action returns.
    EXPECT_FALSE(desktop::KWinScriptLoaded());
}

class GnomeShell : public ScriptedDesktop {
protected:
    QString Desktop() const override { return QStringLiteral("gnome-shell"); }
};

TEST_F(GnomeShell, TheEnabledExtensionReportsTheFocusedApplication)
{
    StartFocusSource("GNOME");
    ASSERT_EQ(Controller().SourceKind(), FocusSourceKind::GnomeExtension);
    // A shell under load may answer later than a call waits.
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return desktop::QueryGnomeExtension() == desktop::GnomeExtensionState::Enabled; }, kWaitMs));
    EXPECT_TRUE(SourceText().contains("through its extension"));
    OpenWindow(kGame);
    ASSERT_TRUE(SettlesOn(1));
    OpenWindow(kEditor);
    ASSERT_TRUE(SettlesOn(2));
    EXPECT_EQ(ProfileWrites(), 2);
    AddTitleRuleFirst();
    Retitle(1, QString(kEditor) + " chapter two");
    ASSERT_TRUE(SettlesOn(0)) << "a title change of the focused window is reported";
    // The title change adds the third write, from profile 2 to 0, with no change of focus.
    EXPECT_EQ(ProfileWrites(), 3);

    QDBusMessage disable = QDBusMessage::createMethodCall(
        "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions", "DisableExtension");
    disable.setArguments({ QString(desktop::kGnomeExtensionUuid) });
    // An answer without error says only that the shell took the call; the new state is polled for
    // below.
    ASSERT_NE(QDBusConnection::sessionBus().call(disable).type(), QDBusMessage::ErrorMessage);
    ASSERT_TRUE(QTest::qWaitFor(
        [] { return desktop::QueryGnomeExtension() == desktop::GnomeExtensionState::Disabled; }, kWaitMs));
    // With the extension off, the text has to give the user the command that enables it.
    EXPECT_TRUE(SourceText().contains(desktop::GnomeExtensionEnableCommand()));
}

} // namespace
} // namespace vexlo::ui
