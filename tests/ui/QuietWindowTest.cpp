// SPDX-License-Identifier: GPL-3.0-or-later
// The window while nobody looks at it, and beside another program that changes its settings:
// the preview's timer runs only while the keys can be seen, and a setting vexloctl writes
// reaches the running window through the kept settings file.
#include "BoundWindow.h"

#include "session/AutoProfileRules.h"
#include "session/FocusedWindow.h"
#include "ui/autoprofile/AutoProfileController.h"
#include "ui/autoprofile/AutoProfileView.h"
#include "ui/mainwindow/KeyButtonsView.h"
#include "ui/mainwindow/NoKeyboardPanel.h"

namespace vexlo::ui {
namespace {

// The window on a keyboard served as a hidraw tree, attached, removed and attached again by
// the presence monitor's own steps.
class QuietWindow : public BoundWindow {
protected:
    QuietWindow()
        : BoundWindow(true)
    {
        // Where vexloctl finds the store when its XDG_CONFIG_HOME is home/config.
        storeFile_ = folder_.filePath("home/config/Taviro/registry.ini").toStdString();
        std::filesystem::create_directories(storeFile_.parent_path());
    }

    int Frames() const { return window_->findChild<KeyButtonsView*>()->PreviewFrames(); }

    // The preview steps by itself: two more frames come.
    bool Animates() const
    {
        const int from = Frames();
        return QTest::qWaitFor([&] { return Frames() >= from + 2; }, 5000);
    }

    // The timer is off, and no frame comes while three of its periods pass on another timer.
    bool Still() const
    {
        if (window_->previewTimer().isActive())
            return false;
        const int from = Frames();
        bool passed = false;
        QTimer::singleShot(3 * KeyButtonsView::kPreviewIntervalMs, [&passed] { passed = true; });
        return QTest::qWaitFor([&] { return passed; }, 5000) && Frames() == from;
    }

    void Unplug()
    {
        keyboard_->Unplug();
        ASSERT_TRUE(attachedTree_->PresenceStep().has_value());
        ASSERT_FALSE(link_.KeyboardConnected());
        ASSERT_TRUE(window_->SendMessage(WM_KEYBOARD_REMOVED, 0));
    }

    void Replug()
    {
        keyboard_->Plug();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return attachedTree_->PresenceStep().has_value() && link_.KeyboardConnected(); }, 5000));
        ASSERT_TRUE(window_->SendMessage(WM_PROFILE_SYNC, kTagProf));
    }

    bool KeysLit() const
    {
        for (const session::KeyButtonView& k : session_->Keys().All())
            if (k.overlayOn)
                return true;
        return false;
    }
};

TEST_F(QuietWindow, ThePreviewRunsOnlyWhileItsKeysCanBeSeen)
{
    trayShown_ = false; // no tray: the window stays shown when the keyboard goes
    Attach();
    PanelOn();
    const int wave = session_->Lighting().ModeTable().PositionOf(1);
    ASSERT_GE(wave, 0);
    session_->Lighting().OnModeSelected(wave);
    window_->show();
    ASSERT_TRUE(Animates());

    window_->showMinimized();
    EXPECT_TRUE(Still()) << "minimised";
    window_->showNormal();
    ASSERT_TRUE(Animates());

    Unplug();
    ASSERT_TRUE(window_->isVisible());
    ASSERT_TRUE(window_->noKeyboardPanel()->isVisible());
    EXPECT_TRUE(Still()) << "under the no-keyboard panel";

    // Back, it shows its frame at once (the return cleared the keys) and goes on.
    Replug();
    EXPECT_FALSE(window_->noKeyboardPanel()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return KeysLit(); }, 5000));
    ASSERT_TRUE(Animates());

    QTest::mouseClick(window_->Control("CONTROL_DengStaPic"), Qt::LeftButton);
    ASSERT_FALSE(session_->Lighting().PanelOn());
    EXPECT_TRUE(Still()) << "lighting panel off";
    PanelOn();
    ASSERT_TRUE(Animates());

    window_->hide();
    EXPECT_TRUE(Still()) << "hidden";
}

TEST_F(QuietWindow, ARuleVexloctlAddsWhileTheWindowRunsSwitchesWithoutARestart)
{
    store_->WriteProfileString(session::kAutoProfileSection, "Enabled", "1");
    session_->AutoProfile().ReloadRules();
    keyboard_->SetActiveProfile(0);
    Attach();
    window_->show();
    // The store is read now, so the window keeps it from here on.
    EXPECT_EQ(store_->GetProfileString(session::kAutoProfileSection, "Enabled", ""), "1");

    ASSERT_EQ(RunVexloctl({ "auto-profile", "add", "class", "3", "browser" }), 0);
    session::FocusedWindow browser;
    browser.appId = "browser";
    window_->autoProfile().Controller().OnFocus(browser);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard_->ActiveProfile() == 2; }, 5000));
    EXPECT_EQ(session_->Switching().PressedProfileButton(), 2);
}

} // namespace
} // namespace vexlo::ui
