// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The main window bound to a session over a simulated keyboard, for the window tests.
#include "ScriptedWindowPrompts.h"
#include "UiTestMain.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceSink.h"
#include "device/PresenceState.h"
#include "device/hidraw/HidrawBackend.h"
#include "session/ConfigSession.h"
#include "settings/AppPaths.h"
#include "settings/SettingsStore.h"
#include "settings/Texts.h"
#include "settings/UserDataFolder.h"
#include "sim/SimHidBackend.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"
#include "ui/common/WindowMessages.h"
#include "ui/keyeditor/Vexlo_DlgComposite.h"
#include "ui/mainwindow/CVexloDlg.h"
#include "ui/mainwindow/MainControls.h"

#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>

namespace vexlo::ui {

inline const QString kProgramDir = VEXLO_PROGRAM_DIR;

// The answering timers of a test; destroyed with the test so none outlives it.
inline QObject& Answerers()
{
    static QObject* owner = new QObject;
    return *owner;
}

// Runs `answer` on the next modal dialog as soon as it shows; counts the dialogs answered.
inline void AnswerNextModal(std::function<void(QWidget*)> answer, int* answered = nullptr)
{
    auto* timer = new QTimer(&Answerers());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, answered] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            if (answered)
                ++*answered;
            answer(w);
        }
    });
    timer->start();
}

inline void ClickBoxButton(QWidget* w, QMessageBox::StandardButton which)
{
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    box->button(which)->click();
}

// The window's answers to the session's questions, except the file question, which the test
// answers itself: a live file dialog reads its folder in the background and takes a chosen
// name only while its name box has no focus, so its answer would depend on timing.
class WindowPromptsWithFileAnswers : public WindowPrompts {
public:
    using WindowPrompts::WindowPrompts;

    std::deque<std::optional<std::filesystem::path>> fileAnswers; // missing: cancelled
    std::vector<session::FileChoice> fileChoices;

    std::optional<std::filesystem::path> ChooseFile(const session::FileChoice& choice) override
    {
        fileChoices.push_back(choice);
        if (fileAnswers.empty())
            return std::nullopt;
        auto answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
};

// The main window on the built skin, bound to a session over a simulated keyboard that is
// attached as the presence monitor leaves it.
class BoundWindow : public ::testing::Test {
protected:
    BoundWindow()
        : BoundWindow(false)
    {
    }
    // servedAsHidrawTree: the keyboard is served as a hidraw tree and reached through the real
    // hidraw backend, as the program and other programs (vexloctl) beside it reach it.
    explicit BoundWindow(bool servedAsHidrawTree)
        : keyboard_(sim::SimKeyboard::Create())
        , backend_(keyboard_)
        , tree_(servedAsHidrawTree ? ServeTree(folder_, keyboard_) : nullptr)
        , hidraw_(tree_ ? device::hidraw::MakeHidrawBackend(tree_->Root()) : nullptr)
        , link_(hidraw_ ? static_cast<device::HidBackend&>(*hidraw_) : backend_)
    {
    }

    static std::unique_ptr<sim::SimHidrawTree> ServeTree(
        const QTemporaryDir& folder, const std::shared_ptr<sim::SimKeyboard>& keyboard)
    {
        auto tree = std::make_unique<sim::SimHidrawTree>(folder.filePath("tree").toStdString());
        tree->AddKeyboard(keyboard);
        std::string error;
        EXPECT_TRUE(tree->Start(&error)) << error;
        return tree;
    }

    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(folder_.isValid());
        const std::filesystem::path root = folder_.path().toStdString();
        texts_ = std::make_unique<settings::Texts>(kProgramDir.toStdString(), languageIndex_);
        store_ = std::make_unique<settings::FrameworkStore>(
            storeFile_.empty() ? root / "registry.ini" : storeFile_, "vexlo");
        MainWindowEnv env;
        env.programFolder = kProgramDir;
        env.mainSkinFile = kProgramDir + "/Skins/Main.ini";
        env.skinFolder = kProgramDir + "/Skins";
        env.helpFolder = kProgramDir + "/Help";
        env.texts = texts_.get();
        env.store = store_.get();
        env.languageIndex = [this] { return texts_->LanguageIndex(); };
        env.openHelp = [this] { ++helpRequests_; };
        if (configureEnv_)
            configureEnv_(env);
        env.trayAvailable = [this] { return trayShown_; }; // with a tray the window hides
        window_ = std::make_unique<CVexloDlg>(std::move(env));
        window_->OnInitDialog();
        QCoreApplication::processEvents();
        auto prompts = std::make_unique<WindowPromptsWithFileAnswers>(
            window_.get(), texts_.get(), [this] { return texts_->LanguageIndex(); });
        prompts_ = prompts.get();
        window_->SetPrompts(std::move(prompts));
        MakeSession();
    }

    // A session over the window's current prompts, bound to the window.
    void MakeSession()
    {
        const std::filesystem::path root = folder_.path().toStdString();
        window_->AttachSession(nullptr, nullptr);
        session_.reset();
        session_ = std::make_unique<session::ConfigSession>(
            session::SessionEnvironment { link_, window_->Prompts(), *texts_, *store_,
                settings::UserDataFolder::At(root / "data"),
                settings::AppPaths::ForProgramFolder(kProgramDir.toStdString()) },
            &window_->keyEditor()->EventClock());
        window_->AttachSession(session_.get(), &link_);
    }

    // Scripted answers in place of the window's dialogs, for a new session.
    ScriptedWindowPrompts& UseScriptedPrompts()
    {
        auto scripted
            = std::make_unique<ScriptedWindowPrompts>(window_.get(), texts_.get(), [] { return 0; });
        ScriptedWindowPrompts& prompts = *scripted;
        prompts_ = nullptr;
        window_->SetPrompts(std::move(scripted));
        MakeSession();
        return prompts;
    }

    void TearDown() override
    {
        for (QTimer* t : Answerers().findChildren<QTimer*>())
            delete t;
        if (window_)
            window_->AttachSession(nullptr, nullptr);
        session_.reset();
        window_.reset();
        if (attachedTree_)
            attachedTree_->Stop();
        link_.CommandDevice().Close();
        if (tree_)
            tree_->Stop();
    }

    // Open, model, factory key map and capacity as on attach; then WM_PROFILE_SYNC.
    void Attach()
    {
        if (tree_) {
            // The presence monitor attaches it as the program's does.
            attachedTree_ = std::make_unique<device::PresenceMonitor>(link_, presenceState_, treeSink_);
            attachedTree_->SetAttachReads(true);
            ASSERT_TRUE(attachedTree_->PresenceStep().has_value());
            ASSERT_TRUE(link_.KeyboardConnected());
            ASSERT_TRUE(window_->SendMessage(WM_PROFILE_SYNC, kTagProf));
            return;
        }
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
    // Runs vexloctl beside the window, on its keyboard tree and its settings; returns its exit
    // code.
    int RunVexloctl(const QStringList& arguments)
    {
        QProcess vexloctl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VEXLO_HIDRAW_ROOT", QString::fromStdString(tree_->Root()));
        env.insert("HOME", folder_.filePath("home"));
        env.insert("XDG_CONFIG_HOME", folder_.filePath("home/config"));
        env.insert("XDG_DATA_HOME", folder_.filePath("home/data"));
        vexloctl.setProcessEnvironment(env);
        vexloctl.start(VEXLOCTL_PATH, arguments);
        if (!vexloctl.waitForFinished(30000))
            return -1;
        EXPECT_EQ(vexloctl.exitCode(), 0) << vexloctl.readAllStandardError().toStdString();
        return vexloctl.exitCode();
    }

    void PanelOn()
    {
        auto* panel = window_->Control("CONTROL_DengStaPic");
        ASSERT_NE(panel, nullptr);
        if (!window_->Control("CONTROL_XGcombox")->isVisibleTo(window_.get()))
            QTest::mouseClick(panel, Qt::LeftButton);
        ASSERT_TRUE(window_->Control("CONTROL_XGcombox")->isVisibleTo(window_.get()));
    }

    bool Visible(const char* key) const { return window_->Control(key)->isVisibleTo(window_.get()); }

    // Set in a derived fixture's constructor: the language index the texts follow, and a last
    // change of the window's environment.
    std::function<int()> languageIndex_;
    std::function<void(MainWindowEnv&)> configureEnv_;
    std::filesystem::path storeFile_; // the settings store; empty: one in the test's folder
    bool trayShown_ = true;

    QTemporaryDir folder_;
    std::shared_ptr<sim::SimKeyboard> keyboard_;
    sim::SimHidBackend backend_;
    std::unique_ptr<sim::SimHidrawTree> tree_;
    std::unique_ptr<device::HidBackend> hidraw_;
    device::DeviceLink link_;
    // The attach of a keyboard served as a tree; its messages are sent by Attach itself.
    class QuietPresence : public device::PresenceSink {
    public:
        void ProfileSync() override { }
        void KeyboardRemoved() override { }
        void HideMain() override { }
        void ShowMain() override { }
        void StartTimer(int) override { }
        void SetTrayIcon(int) override { }
        void AskDefaultMatrix() override { }
    };
    device::PresenceState presenceState_;
    QuietPresence treeSink_;
    std::unique_ptr<device::PresenceMonitor> attachedTree_;
    std::unique_ptr<settings::Texts> texts_;
    std::unique_ptr<settings::FrameworkStore> store_;
    std::unique_ptr<CVexloDlg> window_;
    WindowPromptsWithFileAnswers* prompts_ = nullptr; // owned by the window
    int helpRequests_ = 0; // F1 and the Help button
    std::unique_ptr<session::ConfigSession> session_;
};

} // namespace vexlo::ui
