// SPDX-License-Identifier: GPL-3.0-or-later
// Lights off while locked, and the machine's sleep, in the window over a simulated keyboard:
// a fake logind (python3-dbusmock's template, on the test's own system bus) and screen-saver
// signals on the test's session bus lock and unlock the session and put the machine to sleep
// and back, as the desktop does.
#include "ui/BoundWindow.h"

#include "desktop/SessionWatch.h"
#include "device/Commands.h"
#include "lighting/LightingRecord.h"
#include "session/IdleLights.h"
#include "ui/idle/IdleLightsView.h"
#include "ui/tray/CTrayIcon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>
#include <QProcess>
#include <unistd.h>

namespace vexlo::ui {
namespace {

// A fake logind process on the system bus and screen-saver signals on the session bus feed the
// window's session watch, which turns them into Locked and Sleeping; the tests read the result
// from the simulated keyboard's brightness bytes. The fake must be running with its session before
// the window is set up, and it is ended after the window's teardown. Bus messages arrive through
// the event loop, so a test waits for the watch or the brightness before it checks, while OnIdle
// is called directly and acts at once. Idle and locked share one dark state, which ends when
// neither holds.
constexpr int kWaitMs = 10000;
// Must differ from 0, or dark and lit could not be told apart.
constexpr std::uint8_t kUserBrightness = 4;
const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kLoginPath = QStringLiteral("/org/freedesktop/login1");
const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");
// The last part is the session id, the same "c1" that AddSession and XDG_SESSION_ID are given.
const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

// logind as python3-dbusmock fakes it, with one session "c1" for this process.
class FakeLogind {
public:
    // A constructor has no result to return, so each failure leaves early with running_ still
    // false, and the fixture asks Running().
    FakeLogind()
    {
        process_.start(
            QStringLiteral(VEXLO_PYTHON3), { "-m", "dbusmock", "--system", "--template", "logind" });
        if (!process_.waitForStarted())
            return;
        QDBusConnectionInterface* bus = QDBusConnection::systemBus().interface();
        // A started process has not yet taken its bus name, and a call sent before that would
        // fail.
        if (!bus || !QTest::qWaitFor([&] { return bus->isServiceRegistered(kLogin).value(); }, kWaitMs))
            return;
        QDBusMessage add = QDBusMessage::createMethodCall(kLogin, kLoginPath, kMock, "AddSession");
        // Session id, seat, user id, user name and the active flag. The user id is this process's
        // own, so the session belongs to the user running the test.
        add.setArguments({ "c1", "seat0", uint(::getuid()), "tester", true });
        running_ = QDBusConnection::systemBus().call(add).type() == QDBusMessage::ReplyMessage;
    }
    ~FakeLogind()
    {
        process_.terminate();
        // Waiting for the end frees the logind name on the bus before the next test starts another
        // fake.
        process_.waitForFinished();
    }
    bool Running() const { return running_; }
    QString Output() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

    // A method of the session object as the fake implements it (Lock and Unlock emit the
    // signals, SetLockedHint changes the property).
    void CallSession(const char* method, const QVariantList& arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kLogin, kSessionPath, kSession, method);
        call.setArguments(arguments);
        // Blocks until the fake answers and drops the answer. The window may not have handled the
        // signal by then, so callers wait on the watch; a failed call shows up there as a timeout.
        QDBusConnection::systemBus().call(call);
    }
    void PrepareForSleep(bool sleeping)
    {
        // This goes to the manager's object and not to the session's. EmitSignal takes the
        // interface, the signal name, the D-Bus signature ("b", one boolean) and the list of
        // values.
        QDBusMessage call = QDBusMessage::createMethodCall(kLogin, kLoginPath, kMock, "EmitSignal");
        const QVariantList values { QVariant::fromValue(QDBusVariant(sleeping)) };
        call.setArguments({ "org.freedesktop.login1.Manager", "PrepareForSleep", "b", values });
        QDBusConnection::systemBus().call(call);
    }

private:
    QProcess process_;
    bool running_ = false;
};

class LockSleepWindow : public BoundWindow {
protected:
    void SetUp() override
    {
        // A Python that cannot be started gives a non-zero result as well, so that case is skipped
        // too.
        if (QProcess::execute(QStringLiteral(VEXLO_PYTHON3), { "-c", "import dbusmock" }) != 0)
            GTEST_SKIP() << "python3-dbusmock is not installed (scripts/deps.sh installs it)";
        // Set before the window exists, so that its watch looks for this session.
        qputenv("XDG_SESSION_ID", "c1");
        logind_ = std::make_unique<FakeLogind>();
        ASSERT_TRUE(logind_->Running())
            << "the fake logind did not start: " << logind_->Output().toStdString();
        BoundWindow::SetUp();
        const std::array<std::uint8_t, 1> byte { kUserBrightness };
        keyboard_->SetParameters(lighting::ParamAddress(0, lighting::RecordOffset::Brightness), byte);
        keyboard_->SetActiveProfile(0);
        Attach();
        // A watch on another session would miss every Lock, so this fails here and not in a later
        // ten-second wait.
        ASSERT_EQ(window_->idleLights().Watch().SessionPath(), kSessionPath);
    }
    void TearDown() override
    {
        BoundWindow::TearDown();
        logind_.reset();
    }

    int Brightness(int profile = 0) const
    {
        return keyboard_->LightingRecord(profile).at(lighting::RecordOffset::Brightness);
    }
    // Looks at profile 0 only; a test that darkens another profile needs a wait of its own.
    bool WaitForBrightness(int value)
    {
        return QTest::qWaitFor([&] { return Brightness() == value; }, kWaitMs);
    }
    bool WaitForLocked(bool locked)
    {
        return QTest::qWaitFor([&] { return window_->idleLights().Watch().Locked() == locked; }, kWaitMs);
    }
    // Matches the text as shown, so it depends on the window's language; null when no item has it.
    QAction* TrayItem(const QString& text) const
    {
        for (QAction* action : window_->tray()->menu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }
    // A screen saver's ActiveChanged, from a connection of its own.
    static void ScreenSaverActive(const char* path, const char* interface, bool active)
    {
        static const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, "ActiveChanged");
        signal << active;
        // On later calls connectToBus hands back the connection already open under this name. The
        // signal has no destination, so it reaches whoever subscribed to it.
        QDBusConnection::connectToBus(address, "screensaver").send(signal);
    }

    std::unique_ptr<FakeLogind> logind_;
};

TEST_F(LockSleepWindow, EveryWayOfLockingPutsTheLightsOutWhenTheItemIsOnAndUnlockingBringsThemBack)
{
    QAction* item = TrayItem("Lights off while locked");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isChecked()) << "off by default";
    logind_->CallSession("Lock");
    // Waiting until the watch has seen the lock gives the next check its meaning: the brightness
    // is unchanged because the item is off, not because the signal is still on its way.
    ASSERT_TRUE(WaitForLocked(true));
    EXPECT_EQ(Brightness(), kUserBrightness) << "nothing happens while the item is off";
    // Unlocked again first, so that the item is switched on in an unlocked session.
    logind_->CallSession("Unlock");
    ASSERT_TRUE(WaitForLocked(false));

    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(store_->GetProfileInt(kIdleLightsSection, "WhileLocked", 0), 1);
    struct Way {
        const char* what;
        std::function<void(bool)> lock;
    };
    const Way ways[] = {
        { "logind's Lock and Unlock", [&](bool on) { logind_->CallSession(on ? "Lock" : "Unlock"); } },
        { "logind's LockedHint", [&](bool on) { logind_->CallSession("SetLockedHint", { on }); } },
        { "org.freedesktop.ScreenSaver",
            [](bool on) {
                ScreenSaverActive("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", on);
            } },
        { "org.gnome.ScreenSaver",
            [](bool on) { ScreenSaverActive("/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", on); } },
    };
    // Each way ends unlocked and lit, which is the starting point the next one needs.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        way.lock(true);
        ASSERT_TRUE(WaitForBrightness(0));
        EXPECT_TRUE(window_->idleLights().Lights()->Dark());
        way.lock(false);
        ASSERT_TRUE(WaitForBrightness(kUserBrightness));
        EXPECT_FALSE(window_->idleLights().Lights()->Dark());
    }
}

TEST_F(LockSleepWindow, IdleAndLockedTogetherBringTheLightsBackOnceToTheBrightnessBeforeEither)
{
    window_->idleLights().TrayAction().trigger();
    window_->idleLights().LockTrayAction().trigger();
    window_->idleLights().OnIdle(true);
    ASSERT_EQ(Brightness(), 0);
    logind_->CallSession("Lock");
    ASSERT_TRUE(WaitForLocked(true));
    // Activity ends only one of the two reasons for the dark, so nothing is restored yet.
    window_->idleLights().OnIdle(false);
    EXPECT_EQ(Brightness(), 0) << "still locked";
    // This second idle report comes while the byte is already 0. Were that 0 remembered as the
    // user's brightness, the last step would bring back 0 and not 4.
    window_->idleLights().OnIdle(true);
    logind_->CallSession("Unlock");
    ASSERT_TRUE(WaitForLocked(false));
    EXPECT_EQ(Brightness(), 0) << "still idle";
    // Recording starts just before the last reason ends, so the count below covers the restoring
    // alone.
    keyboard_->SetRecordRequests(true);
    keyboard_->ClearRequests();
    window_->idleLights().OnIdle(false);
    EXPECT_EQ(Brightness(), kUserBrightness);
    int writes = 0;
    for (const auto& request : keyboard_->Requests())
        writes += request.at(device::kCommandOffset) == device::CMD_WRITE_PARAMS;
    // One parameter write shows that the two reasons do not each restore the brightness.
    EXPECT_EQ(writes, 1);
}

TEST_F(LockSleepWindow, NothingIsWrittenWhileAsleepAndAfterWakingTheReturningKeyboardIsAsLockWantsIt)
{
    window_->idleLights().LockTrayAction().trigger();
    const std::array<std::uint8_t, 1> own { 2 };
    keyboard_->SetParameters(lighting::ParamAddress(1, lighting::RecordOffset::Brightness), own);
    logind_->PrepareForSleep(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->idleLights().Watch().Sleeping(); }, kWaitMs));
    keyboard_->SetRecordRequests(true);
    keyboard_->ClearRequests();
    // The desktop locks on the way down; the keyboard must not be written now.
    logind_->CallSession("Lock");
    // Shows that the lock did arrive, so the empty request log below means it was held back and
    // not missed.
    ASSERT_TRUE(WaitForLocked(true));
    window_->idleLights().OnIdle(true);
    // Counts requests of every kind the keyboard records, which is stricter than looking for
    // parameter writes.
    EXPECT_EQ(keyboard_->RequestCount(), 0u);
    EXPECT_EQ(Brightness(), kUserBrightness);

    // Asleep, the keyboard is gone; on waking it comes back (re-enumerated) with the other
    // profile picked meanwhile.
    keyboard_->Unplug();
    ASSERT_TRUE(window_->SendMessage(WM_KEYBOARD_REMOVED, 0));
    // Changed while unplugged, so the window can learn of profile 1 only at the next attach.
    keyboard_->SetActiveProfile(1);
    logind_->PrepareForSleep(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->idleLights().Watch().Sleeping(); }, kWaitMs));
    // Awake and locked, but with no keyboard attached: nothing can be darkened yet.
    EXPECT_EQ(Brightness(), kUserBrightness);
    keyboard_->Plug();
    Attach();
    // The attach applies the lock that came during sleep, and to profile 1, not to the profile
    // that was active before.
    EXPECT_EQ(Brightness(1), 0) << "locked: the active profile comes back dark";
    EXPECT_TRUE(window_->isHidden()) << "no window shown";
    logind_->CallSession("Unlock");
    // Profile 1 gets back its own 2, not the 4 of profile 0, which was never darkened in this
    // test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Brightness(1) == 2; }, kWaitMs));
    EXPECT_EQ(Brightness(0), kUserBrightness);
}

} // namespace
} // namespace vexlo::ui
