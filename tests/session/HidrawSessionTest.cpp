// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "device/KeyboardIds.h"
#include "device/PresenceMonitor.h"
#include "device/PresenceState.h"
#include "device/hidraw/HidrawBackend.h"
#include "lighting/KeyColourWriter.h"
#include "lighting/LightingRecord.h"
#include "lighting/ParamWriter.h"
#include "sim/tree/SimHidrawTree.h"

#include <algorithm>
#include <cstdlib>

namespace vexlo::session::test {
namespace {

// The presence monitor's messages, handled at once on the calling thread as the window would
// handle a sent message.
class SessionSink : public device::PresenceSink {
public:
    ConfigSession* session = nullptr;
    int syncs = 0;
    int removals = 0;

    void ProfileSync() override
    {
        ++syncs;
        if (session)
            session->OnProfileSync();
    }
    void KeyboardRemoved() override
    {
        ++removals;
        if (session)
            session->OnKeyboardRemoved();
    }
    void HideMain() override { }
    void ShowMain() override { }
    void StartTimer(int timerId) override
    {
        if (!session)
            return;
        if (timerId == device::kTimerProfileChanged)
            session->OnKeyboardProfileChanged();
        else
            session->OnKeyboardLightingChanged();
    }
    void SetTrayIcon(int) override { }
    void AskDefaultMatrix() override { }
};

TEST(HidrawSession, AttachLightingApplyAndRemovalThroughTheHidrawTree)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vexlo-session-hidraw-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    auto keyboard = sim::SimKeyboard::Create(device::kModel5004.vendorId, device::kModel5004.productId);
    keyboard->SetActiveProfile(2);
    sim::SimHidrawTree tree((root / "sys").string());
    tree.AddKeyboard(keyboard);
    std::string error;
    ASSERT_TRUE(tree.Start(&error)) << error;
    auto backend = device::hidraw::MakeHidrawBackend((root / "sys").string());

    std::filesystem::create_directories(root / "program" / "Skins");
    std::ofstream(root / "program" / "Lang0409.ini") << "[MODE]\n1=Wave\n";
    const settings::AppPaths paths = settings::AppPaths::ForProgramFolder(root / "program");
    const settings::Texts texts(paths.programFolder);
    const settings::FrameworkStore store(root / "registry.ini", "vexlo");
    ScriptedPrompts prompts;
    device::DeviceLink link(*backend);
    {
        ConfigSession session(SessionEnvironment {
            link, prompts, texts, store, settings::UserDataFolder::At(root / "data"), paths });
        device::PresenceState state;
        state.SetAutoShowDone(true);
        SessionSink sink;
        sink.session = &session;
        device::PresenceMonitor monitor(link, state, sink);

        ASSERT_TRUE(monitor.PresenceStep().has_value());
        ASSERT_EQ(sink.syncs, 1);
        EXPECT_EQ(session.Switching().PressedProfileButton(), 2);
        EXPECT_EQ(session.Context().ShownProfile(), 2);
        EXPECT_EQ(session.Lighting().View().modeItems.size(), 19u);
        EXPECT_EQ(session.Lighting().View().modeItems[0], "Wave");
        EXPECT_TRUE(std::filesystem::exists(session.Context().ProfileCachePath()));

        session.Lighting().OnSliderPosition(1178, 1);
        EXPECT_EQ(keyboard->LightingRecord(2)[1], 1);

        {
            std::lock_guard lock(session.Context().Image().CfgLock);
            session.Context().Image().SetEntry(2, 1, { keys::KIND_DISABLED, 0, 0, 0, 0 });
        }
        session.Transfer().MarkAssignmentsChanged();
        session.Transfer().ApplyChanges();
        EXPECT_FALSE(session.Context().PendingChanges());
        EXPECT_NE(keyboard->Keymap(2), keyboard->FactoryKeymap());
        EXPECT_EQ(keyboard->Keymap(1), keyboard->FactoryKeymap());
        EXPECT_EQ(keyboard->WritesOutsideTransaction(), 0u);

        keyboard->Unplug();
        monitor.PresenceStep();
        EXPECT_EQ(sink.removals, 1);
        EXPECT_EQ(link.ActiveProfileCache(), -1);
        monitor.Stop();
    }
    tree.Stop();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

std::size_t RequestsOf(const sim::SimKeyboard& keyboard, std::uint8_t command)
{
    const auto requests = keyboard.Requests();
    return std::size_t(std::count_if(requests.begin(), requests.end(),
        [&](const std::vector<std::uint8_t>& r) { return r.size() > 3 && r[3] == command; }));
}

// A session attached to a simulated keyboard served as a hidraw tree, and a second link on
// the same tree that stands for another program (vexloctl, a lighting server).
class HidrawSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern
            = (std::filesystem::temp_directory_path() / "vexlo-session-hidraw-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        keyboard = sim::SimKeyboard::Create(device::kModel5004.vendorId, device::kModel5004.productId);
        tree = std::make_unique<sim::SimHidrawTree>((root / "sys").string());
        tree->AddKeyboard(keyboard);
        std::string error;
        ASSERT_TRUE(tree->Start(&error)) << error;
        backend = device::hidraw::MakeHidrawBackend((root / "sys").string());
        otherBackend = device::hidraw::MakeHidrawBackend((root / "sys").string());
        std::filesystem::create_directories(root / "program" / "Skins");
        std::ofstream(root / "program" / "Lang0409.ini") << "[MODE]\n1=Wave\n";
        paths = settings::AppPaths::ForProgramFolder(root / "program");
        texts = std::make_unique<settings::Texts>(paths.programFolder);
        store = std::make_unique<settings::FrameworkStore>(root / "registry.ini", "vexlo");
        link = std::make_unique<device::DeviceLink>(*backend);
        session = std::make_unique<ConfigSession>(SessionEnvironment {
            *link, prompts, *texts, *store, settings::UserDataFolder::At(root / "data"), paths });
        state.SetAutoShowDone(true);
        sink.session = session.get();
        monitor = std::make_unique<device::PresenceMonitor>(*link, state, sink);
        ASSERT_TRUE(monitor->PresenceStep().has_value());
        ASSERT_EQ(sink.syncs, 1);
        other = std::make_unique<device::DeviceLink>(*otherBackend);
        otherMonitor = std::make_unique<device::PresenceMonitor>(*other, otherState, otherSink);
        otherMonitor->SetAttachReads(false);
        otherMonitor->PresenceStep();
        ASSERT_TRUE(other->KeyboardConnected());
    }
    void TearDown() override
    {
        if (otherMonitor)
            otherMonitor->Stop();
        if (other)
            other->CommandDevice().Close();
        if (monitor)
            monitor->Stop();
        session.reset();
        if (link)
            link->CommandDevice().Close();
        if (tree)
            tree->Stop();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path root;
    std::shared_ptr<sim::SimKeyboard> keyboard;
    std::unique_ptr<sim::SimHidrawTree> tree;
    std::unique_ptr<device::HidBackend> backend;
    std::unique_ptr<device::HidBackend> otherBackend;
    settings::AppPaths paths;
    std::unique_ptr<settings::Texts> texts;
    std::unique_ptr<settings::FrameworkStore> store;
    ScriptedPrompts prompts;
    std::unique_ptr<device::DeviceLink> link;
    std::unique_ptr<ConfigSession> session;
    device::PresenceState state;
    SessionSink sink;
    std::unique_ptr<device::PresenceMonitor> monitor;
    std::unique_ptr<device::DeviceLink> other;
    device::PresenceState otherState;
    SessionSink otherSink; // no session: the other program shows nothing
    std::unique_ptr<device::PresenceMonitor> otherMonitor;
};

TEST_F(HidrawSessionTest, AProfileSwitchToAPageTheKeyboardHoldsWritesNoKeyColour)
{
    ASSERT_TRUE(session->Context().OffersUserMode());
    session->Switching().OnProfileButton(1);
    session->Switching().OnProfileButton(0);
    keyboard->ClearRequests();
    session->Switching().OnProfileButton(1);
    EXPECT_EQ(keyboard->ActiveProfile(), 1);
    EXPECT_EQ(RequestsOf(*keyboard, device::CMD_SET_STATUS), 1u);
    EXPECT_EQ(RequestsOf(*keyboard, device::CMD_WRITE_KEY_COLOURS), 0u);

    // Another program painted that page meanwhile: the next switch writes it again.
    std::array<std::uint8_t, device::kKeyColourPageSize> painted {};
    painted.fill(0x21);
    ASSERT_EQ(lighting::SendKeyColourChunks(*other, 1, painted), device::kCommandOk);
    session->Switching().OnProfileButton(0);
    keyboard->ClearRequests();
    session->Switching().OnProfileButton(1);
    EXPECT_EQ(RequestsOf(*keyboard, device::CMD_WRITE_KEY_COLOURS), std::size_t(lighting::kColourChunks));
}

TEST_F(HidrawSessionTest, ALightingWriteTheKeyboardHoldsIsLeftOutUnlessItsEndFailed)
{
    const lighting::LightingWrites brighter { { lighting::RecordOffset::Brightness, { 2 } } };
    ASSERT_EQ(lighting::SendParamWrites(*link, 0, brighter), device::kCommandOk);
    keyboard->ClearRequests();
    EXPECT_EQ(lighting::SendParamWrites(*link, 0, brighter), device::kCommandOk);
    EXPECT_EQ(keyboard->RequestCount(), 0u);

    // A transaction the keyboard does not close is a failed write, sent again next time.
    const lighting::LightingWrites dimmer { { lighting::RecordOffset::Brightness, { 1 } } };
    keyboard->FailCommand(device::CMD_END, 1, device::kReplyStatusFE);
    EXPECT_EQ(lighting::SendParamWrites(*link, 0, dimmer), device::kCommandStatusFE);
    keyboard->ClearRequests();
    EXPECT_EQ(lighting::SendParamWrites(*link, 0, dimmer), device::kCommandOk);
    EXPECT_EQ(RequestsOf(*keyboard, device::CMD_WRITE_PARAMS), 1u);
    EXPECT_EQ(keyboard->LightingRecord(0)[lighting::RecordOffset::Brightness], 1);

    // A refused CMD_BEGIN sends no write into a transaction the keyboard did not open.
    keyboard->FailCommand(device::CMD_BEGIN, 1, device::kReplyStatusFF);
    keyboard->ClearRequests();
    EXPECT_EQ(lighting::SendParamWrites(*link, 0, brighter), device::kCommandStatusFF);
    EXPECT_EQ(RequestsOf(*keyboard, device::CMD_WRITE_PARAMS), 0u);
    EXPECT_EQ(RequestsOf(*keyboard, device::CMD_END), 1u);
}

TEST_F(HidrawSessionTest, AProfileChosenByAnotherProgramIsShownAndTakesTheNextApply)
{
    ASSERT_EQ(session->Switching().PressedProfileButton(), 0);
    // The session's own writes are no other program's: looking finds nothing to follow.
    session->Lighting().OnSliderPosition(1178, 2);
    keyboard->ClearRequests();
    session->LookForOtherPrograms();
    EXPECT_EQ(keyboard->RequestCount(), 0u);

    ASSERT_EQ(device::SetCurrentProfile(*other, 2), device::kCommandOk);
    session->LookForOtherPrograms();
    EXPECT_EQ(session->Switching().PressedProfileButton(), 2);
    EXPECT_EQ(session->Context().ShownProfile(), 2);
    EXPECT_EQ(session->Lighting().State().brightness, keyboard->LightingRecord(2)[1]);

    {
        std::lock_guard lock(session->Context().Image().CfgLock);
        session->Context().Image().SetEntry(2, 1, { keys::KIND_DISABLED, 0, 0, 0, 0 });
    }
    session->Transfer().MarkAssignmentsChanged();
    session->Transfer().ApplyChanges();
    EXPECT_FALSE(session->Context().PendingChanges());
    EXPECT_NE(keyboard->Keymap(2), keyboard->FactoryKeymap());
    EXPECT_EQ(keyboard->Keymap(0), keyboard->FactoryKeymap());
}

TEST_F(HidrawSessionTest, AnOperationFollowsAnotherProgramBeforeItWrites)
{
    // Nothing looked in between: Apply itself finds the other program's switch first.
    ASSERT_EQ(device::SetCurrentProfile(*other, 1), device::kCommandOk);
    {
        std::lock_guard lock(session->Context().Image().CfgLock);
        session->Context().Image().SetEntry(1, 1, { keys::KIND_DISABLED, 0, 0, 0, 0 });
    }
    session->Transfer().MarkAssignmentsChanged();
    session->Transfer().ApplyChanges();
    EXPECT_EQ(session->Switching().PressedProfileButton(), 1);
    EXPECT_NE(keyboard->Keymap(1), keyboard->FactoryKeymap());
    EXPECT_EQ(keyboard->Keymap(0), keyboard->FactoryKeymap());
}

} // namespace
} // namespace vexlo::session::test
