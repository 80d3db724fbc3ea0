#include "SessionFixture.h"

#include "device/PresenceMonitor.h"
#include "device/PresenceState.h"
#include "device/hidraw/HidrawBackend.h"
#include "sim/tree/SimHidrawTree.h"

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
        session->OnProfileSync();
    }
    void KeyboardRemoved() override
    {
        ++removals;
        session->OnKeyboardRemoved();
    }
    void HideMain() override { }
    void ShowMain() override { }
    void StartTimer(int timerId) override
    {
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
    auto keyboard = sim::SimKeyboard::Create(0x0C45, 0x5004);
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

} // namespace
} // namespace vexlo::session::test
