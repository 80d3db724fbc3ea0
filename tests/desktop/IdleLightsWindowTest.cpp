// SPDX-License-Identifier: GPL-3.0-or-later
// Lights off when idle, in the window over a simulated keyboard, driven through the bus as
// the desktop's idle reports arrive: dark on idle, still dark after a profile change made on
// the keyboard, back on activity, at exit, and at the next attach after a crash.
#include "ui/BoundWindow.h"

#include "desktop/DesktopBus.h"
#include "device/Commands.h"
#include "device/PresenceSink.h"
#include "lighting/LightingRecord.h"
#include "session/IdleLights.h"
#include "ui/app/DesktopLinks.h"
#include "ui/idle/IdleLightsView.h"
#include "ui/tray/CTrayIcon.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QMenu>

namespace vexlo::ui {
namespace {

constexpr int kWaitMs = 5000;
constexpr std::uint8_t kUserBrightness = 4;

class IdleLightsWindow : public BoundWindow {
protected:
    void SetUp() override
    {
        BoundWindow::SetUp();
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus";
        const std::array<std::uint8_t, 1> byte { kUserBrightness };
        keyboard_->SetParameters(lighting::ParamAddress(0, lighting::RecordOffset::Brightness), byte);
        keyboard_->SetActiveProfile(0);
        Attach();
        ASSERT_TRUE(bus_.Register());
        ConnectDesktopBus(bus_, *window_);
    }

    int Brightness(int profile) const
    {
        return keyboard_->LightingRecord(profile).at(lighting::RecordOffset::Brightness);
    }

    // SetIdle as a desktop script calls it, from a connection of its own. The program answers
    // once it has handled the call.
    QDBusPendingCall TellIdle(bool idle)
    {
        static const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
        QDBusMessage call = QDBusMessage::createMethodCall(
            desktop::kBusName, desktop::kBusPath, desktop::kBusInterface, "SetIdle");
        call.setArguments({ idle });
        return QDBusConnection::connectToBus(address, "script").asyncCall(call);
    }

    // True once the program has answered the call without an error.
    static bool Handled(const QDBusPendingCall& call)
    {
        return QTest::qWaitFor([&] { return call.isFinished(); }, kWaitMs) && !call.isError();
    }

    bool WaitForBrightness(int value)
    {
        return QTest::qWaitFor([&] { return Brightness(0) == value; }, kWaitMs);
    }

    QAction* TrayItem(const QString& text) const
    {
        for (QAction* action : window_->tray()->menu()->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    desktop::DesktopBus bus_;
};

TEST_F(IdleLightsWindow, TheTrayItemTurnsItOnAndIdleAndActivityPutTheLightsOutAndBack)
{
    QAction* item = TrayItem("Lights off when idle");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->isChecked()) << "off by default";
    ASSERT_TRUE(Handled(TellIdle(true)));
    EXPECT_EQ(Brightness(0), kUserBrightness) << "nothing happens while the item is off";

    item->trigger();
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(store_->GetProfileInt(kIdleLightsSection, "Enabled", 0), 1);
    TellIdle(true);
    ASSERT_TRUE(WaitForBrightness(0));
    TellIdle(false);
    ASSERT_TRUE(WaitForBrightness(kUserBrightness));
    EXPECT_FALSE(window_->idleLights().Lights()->Dark());

    // Turning the item off while dark brings the lights back at once.
    TellIdle(true);
    ASSERT_TRUE(WaitForBrightness(0));
    item->trigger();
    EXPECT_EQ(Brightness(0), kUserBrightness);
}

TEST_F(IdleLightsWindow, TheKeyboardsOwnProfileKeyKeepsTheLightsOutAndExitBringsThemBack)
{
    const std::array<std::uint8_t, 1> own { 5 };
    keyboard_->SetParameters(lighting::ParamAddress(1, lighting::RecordOffset::Brightness), own);
    window_->idleLights().TrayAction().trigger();
    TellIdle(true);
    ASSERT_TRUE(WaitForBrightness(0));
    keyboard_->PressProfileKey();
    window_->OnKeyboardTimer(device::kTimerProfileChanged);
    EXPECT_EQ(keyboard_->ActiveProfile(), 1);
    EXPECT_EQ(Brightness(1), 0) << "the profile the key picked comes up dark too";
    EXPECT_EQ(Brightness(0), 0);
    TellIdle(false);
    ASSERT_TRUE(WaitForBrightness(kUserBrightness));
    EXPECT_EQ(Brightness(1), 5);

    TellIdle(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Brightness(1) == 0; }, kWaitMs));
    ASSERT_TRUE(window_->SendMessage(WM_EXIT_APP, kTagKill));
    EXPECT_EQ(Brightness(1), 5);
    EXPECT_EQ(Brightness(0), kUserBrightness);
    EXPECT_FALSE(window_->idleLights().Lights()->Dark());
}

TEST_F(IdleLightsWindow, ABrightnessLeftDarkByACrashComesBackAtTheNextAttach)
{
    window_->idleLights().TrayAction().trigger();
    // An earlier run put the lights out and died: this run is neither idle nor locked and
    // finds the state file at the attach.
    ASSERT_EQ(session::IdleLights(link_, window_->idleLights().Lights()->StateFile()).GoDark(),
        session::IdleLightsResult::Done);
    ASSERT_EQ(Brightness(0), 0);
    MakeSession();
    ASSERT_TRUE(window_->SendMessage(WM_PROFILE_SYNC, kTagProf));
    EXPECT_EQ(Brightness(0), kUserBrightness);
}

} // namespace
} // namespace vexlo::ui
