// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "keys/KeyTables.h"

namespace vexlo::session::test {
namespace {

// Records every notice the session sends.
class RecordingObserver : public SessionObserver {
public:
    void OnSessionChanged(ChangeSet changes) override { notices.push_back(changes); }
    std::vector<ChangeSet> notices;
};

class ChangeNoticeTest : public SessionTest {
protected:
    // A synced session with user mode offered, its notices recorded from here on.
    ConfigSession& Observed()
    {
        const std::uint8_t modes[] = { 1, 7, 20 };
        keyboard->SetModeList(modes);
        ConfigSession& s = Synced();
        s.SetObserver(&observer);
        return s;
    }

    RecordingObserver observer;
};

TEST_F(ChangeNoticeTest, EachOperationReportsWhatItChangedOnceAtItsEnd)
{
    const keys::KeyIndex esc = keys::KeyIndexOfControl(keys::MainKeyList[0].controlId);
    struct Case {
        const char* name;
        std::function<void(ConfigSession&)> act;
        ChangeSet has; // every one of these
        ChangeSet hasNot; // none of these
    };
    const Case cases[] = {
        { "slider", [](ConfigSession& s) { s.Lighting().OnSliderPosition(1178, 2); }, SessionChange::Lighting,
            SessionChange::KeyButtons | SessionChange::Profiles | SessionChange::ApplyState },
        { "mode", [](ConfigSession& s) { s.Lighting().OnModeSelected(1); },
            SessionChange::Lighting | SessionChange::KeyButtons, SessionChange::Profiles },
        { "stored assignment",
            [esc](ConfigSession& s) {
                s.Transfer().StoreAssignment(0, esc, { keys::KIND_DISABLED, 0, 0, 0, 0 });
            },
            SessionChange::ApplyState, SessionChange::Lighting | SessionChange::KeyButtons },
        { "profile button", [](ConfigSession& s) { s.Switching().OnProfileButton(2); },
            SessionChange::Lighting | SessionChange::UserModes | SessionChange::Profiles
                | SessionChange::KeyButtons,
            {} },
        { "user mode", [](ConfigSession& s) { s.UserModes().OnUserModeSelected(1); },
            SessionChange::UserModes | SessionChange::KeyButtons, SessionChange::Lighting },
        { "keyboard lighting", [](ConfigSession& s) { s.OnKeyboardLightingChanged(); },
            SessionChange::Lighting, SessionChange::Profiles },
        { "attach", [](ConfigSession& s) { s.OnProfileSync(); },
            SessionChange::Lighting | SessionChange::KeyButtons | SessionChange::Profiles
                | SessionChange::Macros,
            {} },
        { "key editor opened", [](ConfigSession& s) { s.Editor().Open(keys::MainKeyList[0].controlId); },
            SessionChange::KeyEditor, SessionChange::KeyButtons | SessionChange::ApplyState },
        { "key captured", [](ConfigSession& s) { s.Editor().CaptureKey(0x030); }, SessionChange::KeyEditor,
            SessionChange::KeyButtons | SessionChange::ApplyState },
        { "key editor applied", [](ConfigSession& s) { s.Editor().Apply(); },
            SessionChange::KeyEditor | SessionChange::KeyButtons | SessionChange::ApplyState,
            SessionChange::Lighting },
        { "key editor closed", [](ConfigSession& s) { s.Editor().Close(); }, SessionChange::KeyEditor,
            SessionChange::KeyButtons | SessionChange::ApplyState },
    };
    ConfigSession& s = Observed();
    for (const Case& c : cases) {
        observer.notices.clear();
        c.act(s);
        ASSERT_EQ(observer.notices.size(), 1u) << c.name;
        const ChangeSet got = observer.notices[0];
        EXPECT_EQ(got | c.has, got) << c.name;
        for (const SessionChange flag : { SessionChange::Lighting, SessionChange::UserModes,
                 SessionChange::KeyButtons, SessionChange::Profiles, SessionChange::ApplyState,
                 SessionChange::Macros, SessionChange::KeyEditor })
            EXPECT_FALSE(c.hasNot.Has(flag) && got.Has(flag)) << c.name << " " << int(flag);
    }
}

TEST_F(ChangeNoticeTest, NothingChangedReportsNothing)
{
    ConfigSession& s = Observed();
    s.Lighting().OnSliderPosition(1000, 2); // no slider
    s.Lighting().OnFourColourChosen(7);
    s.UserModes().OnToolChosen(5);
    s.Transfer().Backup(root / "backup.vxl");
    s.Editor().Open(keys::kFnControlId); // no entry: nothing opens
    s.Editor().CaptureKey(0x030); // closed
    s.Editor().Open(keys::MainKeyList[0].controlId);
    observer.notices.clear();
    s.Editor().ShowPage(EditorPage::SingleKey); // shown already
    s.Editor().SelectMedia(99);
    EXPECT_TRUE(observer.notices.empty());
}

TEST_F(ChangeNoticeTest, AnOperationRunWhileAQuestionIsOpenReportsAtItsOwnEnd)
{
    ConfigSession& s = Observed();
    s.Transfer().MarkAssignmentsChanged();
    observer.notices.clear();
    // The switch asks about the unsaved edit; the window's event loop meanwhile runs a
    // preview step of the brightness slider.
    std::size_t duringQuestion = 0;
    prompts.whileAsking = [&] {
        s.Lighting().OnSliderPosition(1178, 1);
        duringQuestion = observer.notices.size();
    };
    prompts.yesNoAnswers.push_back(false);
    s.Switching().SelectProfile(1);

    EXPECT_EQ(duringQuestion, 1u);
    ASSERT_EQ(observer.notices.size(), 2u);
    EXPECT_EQ(observer.notices[0], ChangeSet(SessionChange::Lighting));
    EXPECT_TRUE(observer.notices[1].Has(SessionChange::ApplyState));
    EXPECT_TRUE(observer.notices[1].Has(SessionChange::Profiles));
}

} // namespace
} // namespace vexlo::session::test
