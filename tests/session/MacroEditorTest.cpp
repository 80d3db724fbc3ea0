// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "keys/KeyTables.h"
#include "session/MacroActionList.h"
#include "session/MacroEditor.h"

namespace vexlo::session::test {
namespace {

// Tests the macro editor through a session and the list of macro actions on its own. The editor
// works on its own copy: Load takes the macros from the configuration image and selects one by id,
// edits change the copy, and Commit writes it back and corrects the key assignments that refer to
// macros. The image is shared and guarded by CfgLock, so the fixture's helpers take that lock for
// each access. Questions and messages go to scripted prompts, whose answers a test sets before the
// call that asks.
constexpr keys::KeyCode kCodeA = 0x01E;
constexpr keys::KeyCode kCodeB = 0x030;
// The codes go into macro events, while the indexes address key entries in the image. The numbers
// are equal for these two keys, but the types are not interchangeable in meaning.
constexpr keys::KeyIndex kIndexA = 0x1E;
constexpr keys::KeyIndex kIndexB = 0x30;

// Builds a macro that counts as stored rather than newly made: one press of A with a pause of 100,
// then its release with none. Tests compare against these values, such as the repeat count 2.
macros::MacroRecord Macro(std::uint16_t id, std::u16string name)
{
    macros::MacroRecord m;
    m.id = id;
    m.name = std::move(name);
    m.repeatCount = 2;
    m.events = { { 100, kCodeA, macros::kActionPress }, { 0, kCodeA, macros::kActionRelease } };
    return m;
}

std::vector<std::u16string> Names(const MacroEditor& editor)
{
    std::vector<std::u16string> names;
    for (const macros::MacroRecord& m : editor.Macros())
        names.push_back(m.name);
    return names;
}

// The macro editor of a session whose image holds the given macros and assignments; the
// editor is loaded as the key editor loads it.
class MacroEditorTest : public SessionTest {
protected:
    // The language file is written before the session's editor is fetched, so that default names
    // can be built from its prefix. The quotes enclose the blank between the prefix and the
    // number.
    MacroEditorTest()
    {
        WriteFile(paths.programFolder / "Lang0409.ini", "[TEXT]\nMACRO_NEW_PREFIX=\"Macro \"\n");
        editor = &Session().Macros();
    }

    profiles::ConfigImage& Image() { return session->Context().Image(); }
    void SetMacros(std::vector<macros::MacroRecord> list)
    {
        std::lock_guard lock(Image().CfgLock);
        Image().macros = std::move(list);
    }
    void SetEntry(int table, keys::KeyIndex index, const keys::KeyEntry& entry)
    {
        std::lock_guard lock(Image().CfgLock);
        Image().SetEntry(table, index, entry);
    }
    // Returns a copy, so the result can be used after the lock is released.
    keys::KeyEntry EntryOf(int table, keys::KeyIndex index)
    {
        std::lock_guard lock(Image().CfgLock);
        return Image().Entry(table, index);
    }

    // Points to the editor inside the session, which owns it.
    MacroEditor* editor = nullptr;
};

TEST_F(MacroEditorTest, AddGivesDefaultNamesAndTheLowestFreeIdAndRefusesTheHundredAndFirst)
{
    editor->Load(std::nullopt);
    // Names and ids both count up from 1 on an empty list, so the last of the hundred is "Macro
    // 100" with id 100 at position 99.
    for (int i = 0; i < macros::MAX_MACROS; ++i)
        ASSERT_TRUE(editor->Add()) << i;
    EXPECT_EQ(editor->Macros().front().name, u"Macro 1");
    EXPECT_EQ(editor->Macros().back().name, u"Macro 100");
    EXPECT_EQ(editor->Macros().back().id, 100);
    EXPECT_EQ(editor->Selected(), 99);
    EXPECT_TRUE(editor->Dirty());

    // The refusal shows one message with the limit as its argument and leaves the list as it was.
    EXPECT_FALSE(editor->Add());
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].text, "MACRO_ERR_MAX");
    EXPECT_EQ(prompts.shown[0].argument, "100");
    EXPECT_EQ(editor->Macros().size(), 100u);

    // Deleting the macro with id 1 frees the lowest id; the next macro takes it. Macros made
    // in this opening are deleted without a question.
    editor->Select(0);
    ASSERT_TRUE(editor->Delete());
    ASSERT_TRUE(editor->Add());
    EXPECT_EQ(editor->Macros().back().id, 1);
    // The name does not fall back to "Macro 1" along with the id: "Macro 10" begins with "Macro
    // 1", so that name counts as taken. The numbers 2 to 100 are in use, which makes 101 the first
    // free one.
    EXPECT_EQ(editor->Macros().back().name, u"Macro 101");
    EXPECT_EQ(prompts.shown.size(), 1u);
}

TEST_F(MacroEditorTest, ADefaultNameIsTakenWhileAnotherNameBeginsWithItIgnoringCase)
{
    SetMacros({ Macro(1, u"MACRO 12") });
    editor->Load(std::nullopt);
    ASSERT_TRUE(editor->Add());
    EXPECT_EQ(editor->Macros()[1].name, u"Macro 2"); // "Macro 1" is the beginning of "MACRO 12"
}

TEST_F(MacroEditorTest, RenamingKeepsFreeNamesAndFallsBackToTheNextDefaultName)
{
    SetMacros({ Macro(1, u"first"), Macro(2, u"second") });
    editor->Load(1);
    // The cases rename the same macro one after another. The empty name gives "Macro 2" because
    // the macro already holds "Macro 1" from the case before. The last case shows that names are
    // cut to 249 characters.
    const struct {
        std::u16string typed;
        std::u16string stored;
    } cases[] = {
        { u"typed", u"typed" },
        { u"sec", u"sec" }, // the beginning of another macro's name is a name of its own
        { u"SECOND", u"Macro 1" }, // another macro's whole name, ignoring case
        { u"", u"Macro 2" },
        { std::u16string(300, u'x'), std::u16string(249, u'x') },
    };
    for (const auto& c : cases) {
        editor->Rename(c.typed);
        EXPECT_EQ(editor->Macros()[0].name, c.stored);
        EXPECT_EQ(editor->Selected(), 0);
    }
    EXPECT_EQ(editor->Macros()[1].name, u"second");

    // With an empty list, typing a name makes a macro of it.
    SetMacros({});
    editor->Load(std::nullopt);
    editor->Rename(u"typed");
    ASSERT_EQ(editor->Macros().size(), 1u);
    EXPECT_EQ(editor->Macros()[0].name, u"typed");
    EXPECT_EQ(editor->Macros()[0].id, 1);
    EXPECT_EQ(editor->Selected(), 0);
}

TEST_F(MacroEditorTest, DeletingSelectsTheMacroBeforeAndAsksOnlyForAssignedStoredMacros)
{
    SetMacros({ Macro(1, u"one"), Macro(2, u"two"), Macro(3, u"three") });
    // The third field of an entry is the macro's id, so this key is assigned to macro 2, the one
    // loaded and deleted below.
    SetEntry(2, kIndexA, { keys::KIND_MACRO, 1, 2, 0, 0 }); // the fourth table counts too
    editor->Load(2);
    ASSERT_EQ(editor->Selected(), 1);

    // A refused question leaves the list untouched and makes Delete return false.
    prompts.yesNoAnswers = { false };
    EXPECT_FALSE(editor->Delete());
    EXPECT_EQ(prompts.Messages(), std::vector<std::string> { "MACRO_DELETE_CONFIRM_OF_KEYS" });
    EXPECT_EQ(editor->Macros().size(), 3u);

    prompts.yesNoAnswers = { true };
    EXPECT_TRUE(editor->Delete());
    EXPECT_EQ(Names(*editor), (std::vector<std::u16string> { u"one", u"three" }));
    // Macro 2 stood at position 1, so the selection moves to position 0, the macro before it.
    EXPECT_EQ(editor->Selected(), 0);
    // The assignment is reset only by the commit.
    EXPECT_EQ(EntryOf(2, kIndexA).kind, keys::KIND_MACRO);

    EXPECT_TRUE(editor->Delete()); // the first: the new first is shown
    EXPECT_EQ(Names(*editor), std::vector<std::u16string> { u"three" });
    EXPECT_EQ(editor->Selected(), 0);
    EXPECT_TRUE(editor->Delete());
    // Without macros the selection is -1, the action list is empty and a further Delete returns
    // false.
    EXPECT_EQ(editor->Selected(), -1);
    EXPECT_TRUE(editor->Actions().Rows().empty());
    EXPECT_FALSE(editor->Delete());
    // The two questions are both about macro 2. The other macros are stored too, but no key is
    // assigned to them, so they go without asking.
    EXPECT_EQ(prompts.Messages().size(), 2u);
}

TEST_F(MacroEditorTest, CommitResetsAssignmentsOfGoneOrReusedIdsAndFillsIdZero)
{
    SetMacros({ Macro(1, u"one"), Macro(2, u"two") });
    SetEntry(0, kIndexA, { keys::KIND_MACRO, 3, 1, 0, 0 }); // its macro is deleted, the id reused
    SetEntry(1, kIndexA, { keys::KIND_MACRO, 4, 2, 0, 0 }); // kept
    SetEntry(1, kIndexB, { keys::KIND_MACRO, 5, 0, 0, 0 }); // no id: takes the first macro's
    SetEntry(3, kIndexB, { keys::KIND_MACRO, 6, 9, 7, 8 }); // an id no macro has
    editor->Load(1);
    prompts.yesNoAnswers = { true };
    // Deleting id 1 and adding a macro gives the new one id 1 again. The list is now id 2 followed
    // by id 1.
    ASSERT_TRUE(editor->Delete());
    ASSERT_TRUE(editor->Add());
    ASSERT_EQ(editor->Macros().back().id, 1);
    EXPECT_EQ(EntryOf(0, kIndexA).kind, keys::KIND_MACRO);
    ASSERT_FALSE(session->Context().PendingChanges());

    editor->Commit();
    // The id exists again at this point, but it belongs to a different macro, so the old
    // assignment must not pass to it. A reset changes the kind alone; the other fields keep their
    // values.
    EXPECT_EQ(EntryOf(0, kIndexA), (keys::KeyEntry { keys::KIND_DEFAULT, 3, 1, 0, 0 }));
    EXPECT_EQ(EntryOf(1, kIndexA), (keys::KeyEntry { keys::KIND_MACRO, 4, 2, 0, 0 }));
    // Id 0 is filled from the first macro of the edited list. That is id 2, since the old first
    // macro is gone.
    EXPECT_EQ(EntryOf(1, kIndexB), (keys::KeyEntry { keys::KIND_MACRO, 5, 2, 0, 0 }));
    EXPECT_EQ(EntryOf(3, kIndexB), (keys::KeyEntry { keys::KIND_DEFAULT, 6, 9, 7, 8 }));
    EXPECT_TRUE(session->Context().PendingChanges());
    // Taken after the EntryOf calls, because EntryOf locks CfgLock itself.
    std::lock_guard lock(Image().CfgLock);
    ASSERT_EQ(Image().macros.size(), 2u);
    EXPECT_EQ(Image().macros[1].name, u"Macro 1");
    // The commit clears the flag in the image and in the editor's own copy, so the two agree
    // afterwards.
    EXPECT_EQ(Image().macros[1].newMacroFlag, 0);
    EXPECT_EQ(editor->Macros()[1].newMacroFlag, 0);
}

TEST_F(MacroEditorTest, TheImageChangesOnlyAtCommitWithTheShownMacroSaved)
{
    SetMacros({ Macro(1, u"one"), Macro(2, u"two") });
    editor->Load(1);
    EXPECT_EQ(editor->SetRepeatText("7"), 7);
    // Row 1 is the release. Moving it to the top after row 0's pause was set to 250 gives a
    // release with pause 0 followed by the press with 250.
    editor->SelectRow(1);
    editor->EditPause(0, "250");
    editor->MoveRow(RowMove::Top);
    editor->Select(1); // the first macro is saved
    editor->Rename(u"renamed");
    {
        std::lock_guard lock(Image().CfgLock);
        // The whole record is compared, so a changed repeat count, pause or order reaching the
        // image before the commit would show here.
        EXPECT_EQ(Image().macros[0], Macro(1, u"one"));
        EXPECT_EQ(Image().macros[1].name, u"two");
    }
    // The second macro is still shown and has not been left by a selection, so the commit itself
    // has to save its new name.
    editor->Commit();
    std::lock_guard lock(Image().CfgLock);
    EXPECT_EQ(Image().macros[0].repeatCount, 7);
    EXPECT_EQ(Image().macros[0].events,
        (std::vector<macros::MacroEvent> {
            { 0, kCodeA, macros::kActionRelease }, { 250, kCodeA, macros::kActionPress } }));
    EXPECT_EQ(Image().macros[1].name, u"renamed");
    EXPECT_EQ(Image().macros[1].repeatCount, 2);
}

TEST_F(MacroEditorTest, TheRepeatCountIsCorrectedInTheField)
{
    editor->Load(std::nullopt);
    // Values run from 1 to 255. Zero, negative, empty and non-numeric text becomes 1, and larger
    // numbers become 255, even those too long for an integer type.
    const struct {
        const char* text;
        int value;
    } cases[] = { { "1", 1 }, { "255", 255 }, { "0", 1 }, { "", 1 }, { "-4", 1 }, { "x", 1 }, { "256", 255 },
        { "99999999999999999999", 255 }, { "42", 42 } };
    for (const auto& c : cases) {
        EXPECT_EQ(editor->SetRepeatText(c.text), c.value) << c.text;
        EXPECT_EQ(editor->RepeatCount(), c.value) << c.text;
    }
}

TEST_F(MacroEditorTest, PauseCellsAreRoundedDownAndCutAt40000WithAMessage)
{
    SetMacros({ Macro(1, u"one") });
    editor->Load(1);
    // Pauses are kept in steps of ten, so 12345 becomes 12340 and 9 becomes 0. The limit is tested
    // before rounding: 40001 would round down to 40000, yet it still brings the message. The empty
    // text is entered while the cell holds 40000 and leaves it there without a message.
    const struct {
        const char* typed;
        int32_t stored;
        bool message;
    } cases[] = { { "12345", 12340, false }, { "99999", 40000, true }, { "", 40000, false },
        { "9", 0, false }, { "40000", 40000, false }, { "40001", 40000, true },
        { "123456789012345678901234", 40000, true } };
    for (const auto& c : cases) {
        // Earlier messages are dropped so that the count below belongs to this case.
        prompts.shown.clear();
        editor->EditPause(0, c.typed);
        EXPECT_EQ(editor->Actions().Rows()[0].delay, c.stored) << c.typed;
        ASSERT_EQ(prompts.shown.size(), c.message ? 1u : 0u) << c.typed;
        if (c.message) {
            EXPECT_EQ(prompts.shown[0].text, "MACRO_ACTION_ERR_DELAY_MAX");
            EXPECT_EQ(prompts.shown[0].argument, "40000");
        }
    }
}

TEST_F(MacroEditorTest, KeyAndActionCellsTakeTheListsChoices)
{
    SetMacros({ Macro(1, u"one") });
    editor->Load(1);
    // A key cell is edited by position in the key list, so the code of B is turned into its
    // position first.
    const int positionB = keys::ListPositionOf(kCodeB);
    editor->EditKey(1, positionB);
    editor->EditAction(1, macros::kActionPress);
    // The count is one past the last position. This edit and the action 2 after it are out of
    // range and must leave row 0 unchanged.
    editor->EditKey(0, keys::kNewKeyCount); // outside the list
    editor->EditAction(0, 2);
    EXPECT_EQ(editor->Actions().Rows(),
        (std::vector<macros::MacroEvent> {
            { 100, kCodeA, macros::kActionPress }, { 0, kCodeB, macros::kActionPress } }));
}

TEST_F(MacroEditorTest, ClearingAsksFirst)
{
    SetMacros({ Macro(1, u"one") });
    editor->Load(1);
    // No answer has been set, which the prompts treat as a refusal, so both rows stay.
    editor->ClearRows();
    EXPECT_EQ(editor->Actions().Rows().size(), 2u);
    prompts.yesNoAnswers = { true };
    editor->ClearRows();
    EXPECT_TRUE(editor->Actions().Rows().empty());
    editor->ClearRows(); // nothing to clear: no question
    EXPECT_EQ(prompts.Messages(),
        (std::vector<std::string> { "MACRO_ACTION_CLEAR_CONFIRM", "MACRO_ACTION_CLEAR_CONFIRM" }));
}

TEST(MacroActionListTest, ANewRowHandsItsPauseToTheRowBefore)
{
    MacroActionList list;
    // AddRow returns the position of the new row. The pause of 70 has no earlier row to go to and
    // does not appear in the rows below.
    EXPECT_EQ(list.AddRow(70, kCodeA, macros::kActionPress, true, true), 0);
    EXPECT_EQ(list.AddRow(50, kCodeA, macros::kActionRelease, true, true), 1);
    list.Select(0);
    EXPECT_EQ(list.AddRow(30, kCodeB, 7, true, true), 1); // after the selection; 7 is a press
    // The row inserted after row 0 hands its pause of 30 to row 0 and takes over the 50 that row 0
    // had before.
    EXPECT_EQ(list.Rows(),
        (std::vector<macros::MacroEvent> { { 30, kCodeA, macros::kActionPress },
            { 50, kCodeB, macros::kActionPress }, { 0, kCodeA, macros::kActionRelease } }));
    EXPECT_EQ(list.Selected(), 1);
    // A stored macro is shown with its own pauses.
    EXPECT_EQ(list.AddRow(80, kCodeB, macros::kActionRelease, false, false, true), 3);
    // With these arguments the row goes to the end instead of after the selection, keeps its own
    // pause of 80, and leaves the row before it and the selection alone.
    EXPECT_EQ(list.Rows()[2].delay, 0);
    EXPECT_EQ(list.Rows()[3].delay, 80);
    EXPECT_EQ(list.Selected(), 1);
}

TEST(MacroActionListTest, TheFourThousandthEventIsTheLast)
{
    MacroActionList list;
    // The list starts one event short of the maximum, so the first AddRow fills it. The second
    // returns -1 and adds nothing.
    list.Load(std::vector<macros::MacroEvent>(macros::MAX_MACRO_EVENTS - 1, { 10, kCodeA, 0 }));
    EXPECT_EQ(list.AddRow(10, kCodeB, 1, true, true), macros::MAX_MACRO_EVENTS - 1);
    EXPECT_EQ(list.AddRow(10, kCodeB, 1, true, true), -1);
    EXPECT_EQ(list.Rows().size(), std::size_t(macros::MAX_MACRO_EVENTS));
    EXPECT_EQ(list.Rows().back().keyCode, kCodeB);
}

TEST(MacroActionListTest, RowsMoveWithTheirPausesAndStaySelected)
{
    // Each row has a pause equal to its key code, so the loop below can tell whether a pause has
    // moved along with its row.
    const std::vector<macros::MacroEvent> rows = { { 1, 1, 0 }, { 2, 2, 0 }, { 3, 3, 0 }, { 4, 4, 0 } };
    const struct {
        int selected;
        RowMove move;
        std::vector<int> order;
        int now;
    } cases[] = {
        { 2, RowMove::Top, { 3, 1, 2, 4 }, 0 },
        { 2, RowMove::Up, { 1, 3, 2, 4 }, 1 },
        { 1, RowMove::Down, { 1, 3, 2, 4 }, 2 },
        { 1, RowMove::Bottom, { 1, 3, 4, 2 }, 3 },
        { 0, RowMove::Up, { 1, 2, 3, 4 }, 0 },
        { 3, RowMove::Down, { 1, 2, 3, 4 }, 3 },
    };
    for (const auto& c : cases) {
        MacroActionList list;
        list.Load(rows);
        list.Select(c.selected);
        list.MoveSelected(c.move);
        std::vector<int> order;
        for (const macros::MacroEvent& e : list.Rows()) {
            EXPECT_EQ(e.delay, e.keyCode);
            order.push_back(e.keyCode);
        }
        EXPECT_EQ(order, c.order) << c.selected;
        EXPECT_EQ(list.Selected(), c.now) << c.selected;
    }
    MacroActionList list;
    list.Load(rows);
    list.Select(3);
    EXPECT_TRUE(list.DeleteSelected());
    EXPECT_EQ(list.Selected(), 2); // the new last row
    // A selection of -1 means no row is selected; deleting and moving then both report false.
    list.Select(-1);
    EXPECT_FALSE(list.DeleteSelected());
    EXPECT_FALSE(list.MoveSelected(RowMove::Top));
}

} // namespace
} // namespace vexlo::session::test
