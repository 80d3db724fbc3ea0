#pragma once

#include "ScriptedWindowPrompts.h"
#include "UiTestMain.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "session/ConfigSession.h"
#include "settings/AppPaths.h"
#include "settings/SettingsStore.h"
#include "settings/Texts.h"
#include "settings/UserDataFolder.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"
#include "ui/common/WindowMessages.h"
#include "ui/mainwindow/CVexloDlg.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vexlo::ui {

// The program folder the build fills: skins, pictures, language file.
inline const QString kProgramDir = VEXLO_PROGRAM_DIR;

// The main window on the built skin, bound to a session over a simulated keyboard that is
// attached as the presence monitor leaves it.
class BoundWindowTest : public ::testing::Test {
protected:
    BoundWindowTest()
        : keyboard_(sim::SimKeyboard::Create())
        , backend_(keyboard_)
        , link_(backend_)
    {
    }

    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(folder_.isValid());
        const std::filesystem::path root = folder_.path().toStdString();
        texts_ = std::make_unique<settings::Texts>(kProgramDir.toStdString());
        store_ = std::make_unique<settings::FrameworkStore>(root / "registry.ini", "vexlo");
        MainWindowEnv env;
        env.programFolder = kProgramDir;
        env.mainSkinFile = kProgramDir + "/Skins/Main.ini";
        env.skinFolder = kProgramDir + "/Skins";
        env.helpFolder = kProgramDir + "/Help";
        env.texts = texts_.get();
        env.store = store_.get();
        env.languageIndex = [] { return 0; };
        env.openHelp = [this] { ++helpRequests_; };
        window_ = std::make_unique<CVexloDlg>(std::move(env));
        window_->OnInitDialog();
        QCoreApplication::processEvents();
        MakeSession();
    }

    // A session over the window's current prompts, bound to the window.
    void MakeSession()
    {
        const std::filesystem::path root = folder_.path().toStdString();
        window_->AttachSession(nullptr, nullptr);
        session_.reset();
        session_ = std::make_unique<session::ConfigSession>(session::SessionEnvironment { link_,
            window_->Prompts(), *texts_, *store_, settings::UserDataFolder::At(root / "data"),
            settings::AppPaths::ForProgramFolder(kProgramDir.toStdString()) });
        window_->AttachSession(session_.get(), &link_);
    }

    // Scripted answers in place of the window's dialogs, for a new session.
    ScriptedWindowPrompts& UseScriptedPrompts()
    {
        auto scripted
            = std::make_unique<ScriptedWindowPrompts>(window_.get(), texts_.get(), [] { return 0; });
        ScriptedWindowPrompts& prompts = *scripted;
        window_->SetPrompts(std::move(scripted));
        MakeSession();
        return prompts;
    }

    void TearDown() override
    {
        if (window_)
            window_->AttachSession(nullptr, nullptr);
        session_.reset();
        window_.reset();
    }

    // Open, model, factory key map and capacity as on attach; then WM_PROFILE_SYNC.
    void Attach()
    {
        ASSERT_TRUE(link_.CommandDevice().Open(sim::SimHidBackend::CommandPath(0, *keyboard_), true, true));
        link_.SetKeyboardConnected(true);
        link_.SetKeyboardModel(keyboard_->VendorId(), keyboard_->ProductId());
        std::array<uint8_t, device::kKeymapBufferSize> keymap {};
        ASSERT_EQ(device::CmdReadDefaultKeymap(link_, keymap), 1);
        link_.SetDefaultKeymap(keymap);
        std::array<uint8_t, device::kStatusBlockSize> status {};
        ASSERT_EQ(device::CmdGetStatus(link_, status), 1);
        link_.SetMacroCapacity(uint32_t(status[device::kStatusMacroCapacityOffset]) * 128);
        ASSERT_TRUE(window_->SendMessage(WM_PROFILE_SYNC, kTagProf));
    }

    // Turns the lighting panel on with a click on its switch picture.
    void PanelOn()
    {
        auto* panel = window_->Control("CONTROL_DengStaPic");
        ASSERT_NE(panel, nullptr);
        if (!window_->Control("CONTROL_XGcombox")->isVisibleTo(window_.get()))
            QTest::mouseClick(panel, Qt::LeftButton);
        ASSERT_TRUE(window_->Control("CONTROL_XGcombox")->isVisibleTo(window_.get()));
    }

    bool Visible(const char* key) const { return window_->Control(key)->isVisibleTo(window_.get()); }

    QTemporaryDir folder_;
    std::shared_ptr<sim::SimKeyboard> keyboard_;
    sim::SimHidBackend backend_;
    device::DeviceLink link_;
    std::unique_ptr<settings::Texts> texts_;
    std::unique_ptr<settings::FrameworkStore> store_;
    std::unique_ptr<CVexloDlg> window_;
    std::unique_ptr<session::ConfigSession> session_;
    int helpRequests_ = 0; // F1 and the Help button
};

} // namespace vexlo::ui
