// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "session/MacroEditor.h"
#include "session/MacroRecorder.h"
#include "settings/TextKeys.h"

namespace vexlo::session::test {
namespace {

// Feeds key presses and releases with chosen times to a macro recorder and compares the rows it
// leaves in the macro editor. The fixture brings up a session, puts one macro into its image and
// loads it in the editor; a test then picks the delay option, starts recording and sends events. A
// row's pause stands for the time to the event after it, so an arriving event fills in the pause
// of the row before it. That is why the expected lists end with a pause of 0.
constexpr keys::KeyCode kCodeA = 0x01E;
constexpr keys::KeyCode kCodeB = 0x030;
constexpr keys::KeyCode kCodePrintScreen = 0x137;
constexpr keys::KeyCode kCodeLeftSuper = 0x15B;
constexpr keys::KeyCode kCodeVolumeUp = 0x130;
constexpr uint16_t kPress = macros::kActionPress;
constexpr uint16_t kRelease = macros::kActionRelease;

class SteppedClock : public RecorderClock {
public:
    int64_t NowMs() const override { return now; }
    // Times on the same scale as those the tests pass with their events. It matters where a
    // recording starts: with 5000 here, a first event at 5120 gives the row before it a pause of
    // 120.
    int64_t now = 1000;
};

using Rows = std::vector<macros::MacroEvent>;

// A recorder over a macro editor showing one empty macro; the clock is stepped by the test.
class MacroRecorderTest : public SessionTest {
protected:
    MacroRecorderTest()
    {
        // The recorder stores its delay option under the language's text for this key, so this
        // line fixes the entry name RecordDelay that the tests read and write.
        WriteFile(paths.programFolder / "Lang0409.ini", "[TEXT]\nMACRO_ACTION_RECORD_DELAY=RecordDelay\n");
        recorderClock = &clock;
        Synced();
        {
            macros::MacroRecord macro;
            macro.id = 1;
            macro.name = u"m";
            // The lock ends with this block, before the editor loads the macro.
            std::lock_guard lock(session->Context().Image().CfgLock);
            session->Context().Image().macros = { macro };
        }
        editor = &session->Macros();
        recorder = &session->Recorder();
        // A macro has to be shown, or Toggle() starts no recording.
        editor->Load(1);
    }

    // Stores the option and calls Reset(), which makes the recorder read it from the store again.
    void UseOption(int option)
    {
        store->WriteProfileString(settings::kProfilesSection, "RecordDelay", std::to_string(option));
        recorder->Reset();
        ASSERT_EQ(recorder->DelayOption(), option);
    }
    // Starts at the clock's time.
    void Start()
    {
        recorder->Toggle();
        ASSERT_TRUE(recorder->Recording());
    }
    // The event's time is the argument, not the clock, so a test can place events freely without
    // stepping the clock.
    RecordVerdict Key(keys::KeyCode code, bool press, int64_t at, bool autoRepeat = false)
    {
        return recorder->OnKeyEvent(code, press, autoRepeat, at);
    }
    const Rows& Recorded() const { return editor->Actions().Rows(); }

    SteppedClock clock;
    MacroEditor* editor = nullptr;
    MacroRecorder* recorder = nullptr;
};

TEST_F(MacroRecorderTest, WithoutMeasuredPausesEveryEventGetsFiftyMilliseconds)
{
    UseOption(0);
    Start();
    EXPECT_EQ(Key(kCodeA, true, 1700), RecordVerdict::Recorded);
    EXPECT_EQ(Key(kCodeA, false, 1900), RecordVerdict::Recorded);
    // The events are 200 ms apart, yet the press gets the fixed 50.
    EXPECT_EQ(Recorded(), (Rows { { 50, kCodeA, kPress }, { 0, kCodeA, kRelease } }));
    // The selection moves to the row just recorded, which is where the next one is inserted.
    EXPECT_EQ(editor->Actions().Selected(), 1);
    EXPECT_TRUE(editor->Dirty());
}

TEST_F(MacroRecorderTest, MeasuredPausesAreTheTimesBetweenEventsAtMost40000)
{
    UseOption(1);
    Start();
    Key(kCodeA, true, 1700); // the first row's own pause is dropped
    Key(kCodeA, false, 1945); // A was held 245 ms
    // The 65000 ms since A's release are cut to 40000; the following 10 ms are counted from this
    // event's real time.
    Key(kCodeB, true, 1945 + 65000);
    Key(kCodeB, false, 1945 + 65010);
    EXPECT_EQ(Recorded(),
        (Rows { { 245, kCodeA, kPress }, { 40000, kCodeA, kRelease }, { 10, kCodeB, kPress },
            { 0, kCodeB, kRelease } }));
}

TEST_F(MacroRecorderTest, AHeldKeyRecordsOnePressAndOneRelease)
{
    UseOption(1);
    Start();
    Key(kCodeA, true, 1100);
    // A platform's repeats: flagged presses and releases, and an unflagged press of the key held.
    for (int64_t t = 1600; t < 3100; t += 33) {
        EXPECT_EQ(Key(kCodeA, false, t, true), RecordVerdict::Swallow);
        EXPECT_EQ(Key(kCodeA, true, t, true), RecordVerdict::Swallow);
    }
    EXPECT_EQ(Key(kCodeA, true, 3000), RecordVerdict::Swallow);
    Key(kCodeA, false, 3100);
    // Swallowed events do not move the time that pauses are measured from: 3100 - 1100 gives 2000,
    // although the last swallowed press came at 3000.
    EXPECT_EQ(Recorded(), (Rows { { 2000, kCodeA, kPress }, { 0, kCodeA, kRelease } }));
}

TEST_F(MacroRecorderTest, AReleaseOnlyKeyGetsAPressTwoMillisecondsBefore)
{
    UseOption(1);
    Start();
    Key(kCodeA, true, 1000);
    Key(kCodeA, false, 1100);
    // No press came before this release, so one is added. The 400 ms since A's release are split
    // into 398 before the added press and 2 between it and the release.
    Key(kCodePrintScreen, false, 1500);
    EXPECT_EQ(Recorded(),
        (Rows { { 100, kCodeA, kPress }, { 398, kCodeA, kRelease }, { 2, kCodePrintScreen, kPress },
            { 0, kCodePrintScreen, kRelease } }));

    // A desktop that reports the press too: recorded as it came, with no extra press.
    Key(kCodePrintScreen, true, 1600);
    Key(kCodePrintScreen, false, 1650);
    // Four rows from before plus this press and release; an added press would make seven.
    ASSERT_EQ(Recorded().size(), 6u);
    EXPECT_EQ(Recorded()[4], (macros::MacroEvent { 50, kCodePrintScreen, kPress }));
}

TEST_F(MacroRecorderTest, OnlyKeysWithACodeAreRecordedAndTheSuperKeysAreAmongThem)
{
    UseOption(0);
    EXPECT_EQ(Key(kCodeA, true, 1000), RecordVerdict::PassOn); // not recording
    Start();
    EXPECT_EQ(Key(0, true, 1000), RecordVerdict::PassOn);
    // A nonzero number is not enough: this key is passed on too and leaves no row.
    EXPECT_EQ(Key(kCodeVolumeUp, true, 1000), RecordVerdict::PassOn);
    EXPECT_EQ(Key(kCodeLeftSuper, true, 1000), RecordVerdict::Recorded);
    EXPECT_EQ(Key(kCodeLeftSuper, false, 1000), RecordVerdict::Recorded);
    EXPECT_EQ(Recorded(), (Rows { { 50, kCodeLeftSuper, kPress }, { 0, kCodeLeftSuper, kRelease } }));
}

TEST_F(MacroRecorderTest, RowsGoAfterTheSelectedRowAndStopAtFourThousand)
{
    UseOption(1);
    editor->AddActionRow(0, kCodeB, kPress);
    editor->AddActionRow(300, kCodeB, kRelease);
    // Recording inserts after this row, between B's press and B's release.
    editor->SelectRow(0);
    clock.now = 5000;
    Start();
    Key(kCodeA, true, 5120);
    Key(kCodeA, false, 5200);
    // The selected row's pause becomes 5120 - 5000 = 120 and A's press gets 80. The 300 added with
    // B's release still stands directly before that release, now on A's row.
    EXPECT_EQ(Recorded(),
        (Rows { { 120, kCodeB, kPress }, { 80, kCodeA, kPress }, { 300, kCodeA, kRelease },
            { 0, kCodeB, kRelease } }));

    // The recording is still running while the list is filled up to its limit.
    for (int i = int(Recorded().size()); i < macros::MAX_MACRO_EVENTS; ++i)
        editor->AddActionRow(10, kCodeB, kPress);
    ASSERT_EQ(Recorded().size(), std::size_t(macros::MAX_MACRO_EVENTS));
    EXPECT_EQ(Key(kCodeA, true, 6000), RecordVerdict::Recorded); // dropped, yet not delivered
    EXPECT_EQ(Recorded().size(), std::size_t(macros::MAX_MACRO_EVENTS));
}

TEST_F(MacroRecorderTest, TheToggleNeedsAShownMacroAndNamesTheButtonText)
{
    EXPECT_EQ(recorder->ButtonTextKey(), settings::textkey::A_RECORD);
    Start();
    EXPECT_EQ(recorder->ButtonTextKey(), settings::textkey::MACRO_ACTION_STOP_RECORD);
    recorder->Toggle();
    EXPECT_FALSE(recorder->Recording());
    EXPECT_EQ(recorder->ButtonTextKey(), settings::textkey::MACRO_ACTION_RECORD);
    // A stopped recorder shows a different text than one that has been reset, so the first text
    // returns only here.
    recorder->Reset();
    EXPECT_EQ(recorder->ButtonTextKey(), settings::textkey::A_RECORD);

    editor->Select(-1);
    EXPECT_FALSE(recorder->CanRecord());
    recorder->Toggle();
    EXPECT_FALSE(recorder->Recording());
}

TEST_F(MacroRecorderTest, TheOptionIsStoredUnderTheLanguageTextAndRepairedWhenInvalid)
{
    // The option is what the recorder must report after Reset(), and the last member what the
    // store must then hold. A missing entry stays missing, while "2" and "yes" are overwritten
    // with "0".
    const struct {
        const char* stored; // nullptr: none
        int option;
        std::string after;
    } cases[] = { { nullptr, 0, "" }, { "1", 1, "1" }, { "0", 0, "0" }, { "2", 0, "0" }, { "yes", 0, "0" } };
    for (const auto& c : cases) {
        // Removes what the case before stored, so that the case without an entry really finds
        // none.
        std::filesystem::remove(root / "registry.ini");
        if (c.stored)
            store->WriteProfileString(settings::kProfilesSection, "RecordDelay", c.stored);
        recorder->Reset();
        EXPECT_EQ(recorder->DelayOption(), c.option) << (c.stored ? c.stored : "none");
        EXPECT_EQ(store->GetProfileString(settings::kProfilesSection, "RecordDelay"), c.after);
    }
    // The last case left the option at 0, so the flip gives 1 and stores it at once.
    recorder->FlipDelayOption();
    EXPECT_EQ(recorder->DelayOption(), 1);
    EXPECT_EQ(store->GetProfileString(settings::kProfilesSection, "RecordDelay"), "1");
}

TEST_F(MacroRecorderTest, TheKeyEditorStopsARecordingOnOtherPagesApplyAndClose)
{
    KeyEditor& keyEditor = session->Editor();
    const std::function<void()> stops[] = {
        [&] { keyEditor.ShowPage(EditorPage::Media); },
        [&] { keyEditor.Apply(); },
        [&] { keyEditor.Close(); },
    };
    for (const auto& stop : stops) {
        keyEditor.Open(1000); // G1
        keyEditor.ShowPage(EditorPage::Macro);
        recorder->Toggle();
        ASSERT_TRUE(recorder->Recording());
        keyEditor.ShowPage(EditorPage::Macro); // the macro page leaves it running
        EXPECT_TRUE(recorder->Recording());
        stop();
        EXPECT_FALSE(recorder->Recording());
        // Close() as the stop has already closed the editor; the other two may leave it open for
        // the next round.
        if (keyEditor.IsOpen())
            keyEditor.Close();
    }
}

} // namespace
} // namespace vexlo::session::test
