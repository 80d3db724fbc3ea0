// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "keys/KeyTables.h"
#include "profiles/ProfileFile.h"
#include "session/EditHistory.h"
#include "session/KeyEditor.h"

namespace vexlo::session::test {
namespace {

constexpr int kKeyA = 1058; // main-window button of A (entry 0x1E)
constexpr keys::KeyIndex kIndexA = 0x1E;
constexpr keys::KeyIndex kIndexB = 0x30;
constexpr keys::KeyCode kCodeLeftCtrl = 0x01D;
constexpr keys::KeyCode kCodeB = 0x030;

// A session on a synced keyboard whose active profile is 1, with the undo texts.
class EditUndoTest : public SessionTest {
protected:
    EditUndoTest()
    {
        WriteFile(paths.programFolder / "Lang0409.ini",
            "[TEXT]\nKEY_PROMPT_SET=\" - assigned\"\nKEY_PROMPT_SINGLE=\" (key: \"\nIDS_KEYBOARD_A=A\n"
            "IDS_KEYBOARD_LCTRL=Left Ctrl\nMACRO_NEW_PREFIX=Macro \nMAIN_UNDO=Undo\nMAIN_REDO=Redo\n"
            "MAIN_UNDO_STEP=Undo: %s\nMAIN_REDO_STEP=Redo: %s\nUNDO_STEP_CLEAR=%s - cleared\n"
            "UNDO_STEP_MACROS=macro list change\nUNDO_STEP_DEFAULTS=defaults of profile %d\n");
        keyboard->SetActiveProfile(1);
        Synced();
    }

    profiles::ConfigImage& Image() { return session->Context().Image(); }
    keys::KeyEntry EntryOf(keys::KeyIndex index)
    {
        std::lock_guard lock(Image().CfgLock);
        return Image().Entry(1, index);
    }
    std::size_t MacroCount()
    {
        std::lock_guard lock(Image().CfgLock);
        return Image().macros.size();
    }
    // The key editor's way to a key assignment: open A, type a key, Apply, close.
    void EditorAssignsA(keys::KeyCode code)
    {
        KeyEditor& editor = session->Editor();
        editor.Open(kKeyA);
        if (code == 0)
            editor.Clear();
        else
            editor.CaptureKey(code);
        ASSERT_TRUE(editor.Apply());
        editor.Close();
    }
    bool Pending() const { return session->Context().PendingChanges(); }
    EditUndo& Edits() { return session->Edits(); }

    static keys::KeyEntry KeyEntry(keys::KeyCode code) { return { keys::KIND_KEY, 0, code, 0, 0 }; }
};

TEST_F(EditUndoTest, EachKindOfStepIsTakenBackAndDoneAgainWithItsName)
{
    const keys::KeyEntry cleared = keys::ClearedKeyTable()[std::size_t(kIndexA)];
    EXPECT_FALSE(Edits().CanUndo());
    EXPECT_EQ(Edits().UndoText(), "Undo");

    EditorAssignsA(kCodeLeftCtrl);
    EXPECT_EQ(Edits().UndoText(), "Undo: A - assigned (key: Left Ctrl)");
    EditorAssignsA(0); // Clear, then Apply
    EXPECT_EQ(EntryOf(kIndexA), cleared);
    EXPECT_EQ(Edits().UndoText(), "Undo: A - cleared");

    // A macro list change committed by the macro-only editor.
    KeyEditor& editor = session->Editor();
    editor.Open(kMacroOnlyControlId);
    ASSERT_TRUE(session->Macros().Add());
    ASSERT_TRUE(editor.Apply());
    editor.Close();
    EXPECT_EQ(MacroCount(), 1u);
    EXPECT_EQ(Edits().UndoText(), "Undo: macro list change");

    // Defaults is a step too; its Apply fails here, so the edits stay pending and undoable.
    EditorAssignsA(kCodeB);
    keyboard->FailReplies(1000, 0xFE);
    prompts.yesNoAnswers = { true };
    session->Transfer().ResetProfileToDefault();
    keyboard->ClearFaults();
    EXPECT_EQ(EntryOf(kIndexA), cleared);
    EXPECT_EQ(Edits().UndoText(), "Undo: defaults of profile 2");

    Edits().Undo(); // Defaults
    EXPECT_EQ(EntryOf(kIndexA), KeyEntry(kCodeB));
    EXPECT_EQ(Edits().RedoText(), "Redo: defaults of profile 2");
    Edits().Undo(); // A sends B
    Edits().Undo(); // the macro list
    EXPECT_EQ(MacroCount(), 0u);
    Edits().Undo(); // the cleared key
    EXPECT_EQ(EntryOf(kIndexA), KeyEntry(kCodeLeftCtrl));
    EXPECT_TRUE(session->Keys().Button(kKeyA)->checked);
    Edits().Undo(); // A sends Left Ctrl
    EXPECT_EQ(EntryOf(kIndexA), cleared);
    EXPECT_FALSE(session->Keys().Button(kKeyA)->checked);
    EXPECT_FALSE(Edits().CanUndo());

    for (int step = 0; step < 5; ++step)
        Edits().Redo();
    EXPECT_EQ(EntryOf(kIndexA), cleared);
    EXPECT_EQ(MacroCount(), 1u);
    EXPECT_FALSE(Edits().CanRedo());
    Edits().Undo();
    EXPECT_EQ(EntryOf(kIndexA), KeyEntry(kCodeB));
}

TEST_F(EditUndoTest, PendingChangesFollowTheHistory)
{
    EditorAssignsA(kCodeLeftCtrl);
    session->Transfer().StoreAssignment(1, kIndexB, KeyEntry(kCodeLeftCtrl));
    EXPECT_TRUE(Pending());
    Edits().Undo();
    EXPECT_TRUE(Pending());
    Edits().Undo();
    EXPECT_FALSE(Pending()); // nothing left: Apply disabled
    EXPECT_FALSE(session->Context().ApplyEnabled());
    Edits().Redo();
    EXPECT_TRUE(Pending());

    // A new step drops what was undone.
    Edits().Undo();
    session->Transfer().StoreAssignment(1, kIndexB, KeyEntry(kCodeB));
    EXPECT_FALSE(Edits().CanRedo());
    EXPECT_EQ(session->Context().History().Size(), 1u);

    // A program key's text is part of the step, and the pool size follows it.
    const std::uint32_t poolBefore = [&] {
        std::lock_guard lock(Image().CfgLock);
        return Image().keyPathBytes;
    }();
    session->Transfer().StoreAssignment(1, kIndexA, { keys::KIND_PROGRAM, 0, 0, 0, 0 }, u"/usr/bin/true");
    Edits().Undo();
    {
        std::lock_guard lock(Image().CfgLock);
        EXPECT_EQ(Image().keyPathBytes, poolBefore);
        EXPECT_TRUE(Image().keyPaths[std::size_t(profiles::GlobalEntryNumber(1, kIndexA))].empty());
    }
    Edits().Redo();
    std::lock_guard lock(Image().CfgLock);
    EXPECT_EQ(Image().keyPaths[std::size_t(profiles::GlobalEntryNumber(1, kIndexA))].text, u"/usr/bin/true");
}

TEST_F(EditUndoTest, ApplySwitchRestoreAndRefreshClearTheHistory)
{
    // A step that changes the image of the profile the editor edits, the active one.
    const auto changeA = [&] {
        const int active = session->Context().ActiveProfile();
        keys::KeyEntry now;
        {
            std::lock_guard lock(Image().CfgLock);
            now = Image().Entry(active, kIndexA);
        }
        EditorAssignsA(now == KeyEntry(kCodeB) ? kCodeLeftCtrl : kCodeB);
    };
    const auto stepThen = [&](const std::function<void()>& replaceImage) {
        changeA();
        EXPECT_TRUE(Edits().CanUndo());
        replaceImage();
        EXPECT_FALSE(Edits().CanUndo());
        EXPECT_FALSE(Edits().CanRedo());
    };
    stepThen([&] { session->Transfer().ApplyChanges(); });
    EXPECT_EQ(EntryOf(kIndexA), KeyEntry(kCodeB)); // applied, no longer undoable

    // A switch whose question is answered No discards the edit; Yes applies it.
    stepThen([&] { session->Switching().SelectProfile(0); });
    prompts.yesNoAnswers = { true };
    stepThen([&] { session->Switching().SelectProfile(1); });

    const std::filesystem::path backup = root / "backup.vxl";
    ASSERT_EQ(session->Transfer().Backup(backup), BackupResult::Done);
    stepThen([&] { session->Transfer().Restore(backup); });
    stepThen([&] { session->OnProfileSync(); });

    // An undone step is dropped by a switch as well, though nothing is pending.
    changeA();
    Edits().Undo();
    ASSERT_TRUE(Edits().CanRedo());
    session->Switching().SelectProfile(2);
    EXPECT_FALSE(Edits().CanRedo());
}

TEST_F(EditUndoTest, RefusedWhileTheKeyEditorIsOpen)
{
    EditorAssignsA(kCodeLeftCtrl);
    session->Editor().Open(kKeyA);
    EXPECT_FALSE(Edits().CanUndo());
    Edits().Undo();
    EXPECT_EQ(EntryOf(kIndexA), KeyEntry(kCodeLeftCtrl));
    session->Editor().Close();
    EXPECT_TRUE(Edits().CanUndo());
}

TEST_F(EditUndoTest, TheHistoryKeepsTheLatestStepsAndTheOldestStaysPending)
{
    constexpr int kSteps = int(EditHistory::kMaxSteps) + 5;
    for (int step = 0; step < kSteps; ++step)
        session->Transfer().StoreAssignment(
            1, kIndexA, KeyEntry(keys::KeyCode(step % 2 ? kCodeB : kCodeLeftCtrl)));
    EXPECT_EQ(session->Context().History().Size(), EditHistory::kMaxSteps);
    while (Edits().CanUndo())
        Edits().Undo();
    // The five oldest steps were forgotten: the fifth one's edit is still in the image, pending.
    EXPECT_EQ(EntryOf(kIndexA), KeyEntry(kCodeLeftCtrl));
    EXPECT_TRUE(Pending());
}

} // namespace
} // namespace vexlo::session::test
