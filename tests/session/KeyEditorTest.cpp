// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include "keys/KeyTables.h"
#include "keys/KeymapCodec.h"
#include "session/KeyEditor.h"

#include <functional>

namespace vexlo::session::test {
namespace {

// A key is addressed in two ways here: Open() and Button() take the control number, while the
// image and the decoded key map take the entry index. Open() returns the index that belongs to a
// control, or -1.
constexpr int kKeyA = 1058; // main-window button of A (entry 0x1E)
constexpr int kKeyB = 1075;
constexpr int kG1 = 1000; // entry 256
constexpr keys::KeyIndex kIndexA = 0x1E;
// The same number as kIndexA, but in another role: the index picks the entry to change, the code
// is the value stored in it. Capturing B on A therefore writes 0x030 into entry 0x1E.
constexpr keys::KeyCode kCodeA = 0x01E;
constexpr keys::KeyCode kCodeB = 0x030;

using EntryBytes = std::array<std::uint8_t, keys::kKeyEntrySize>;

// Comparing encoded bytes also pins down the stored layout: the kind in byte 0, the second field
// from byte 2 and the value from byte 4, low byte first. KIND_KEY with value 0x172 thus reads 2,
// 0, 0, 0, 0x72, 0x01 and then zeros.
EntryBytes BytesOf(const keys::KeyEntry& entry)
{
    EntryBytes bytes {};
    keys::WriteKeyEntry(entry, bytes);
    return bytes;
}

// The name is built from one digit, so Macro(5, 3) is called "m5"; ids above 9 would give a
// character that is no digit. The two events are the same key with 1 and then 0 in the last field.
macros::MacroRecord Macro(std::uint16_t id, std::uint8_t repeat)
{
    macros::MacroRecord m;
    m.id = id;
    m.name = u"m" + std::u16string(1, char16_t(u'0' + id));
    m.repeatCount = repeat;
    m.events.push_back({ 10, kCodeA, 1 });
    m.events.push_back({ 10, kCodeA, 0 });
    return m;
}

// Records every notice the session sends.
class RecordingObserver : public SessionObserver {
public:
    void OnSessionChanged(ChangeSet changes) override { notices.push_back(changes); }
    std::vector<ChangeSet> notices;
};

// The editor of a session on a synced keyboard whose active profile is 1.
class KeyEditorTest : public SessionTest {
protected:
    // The keyboard is switched to profile 1 before the sync because EntryOf, SetEntry and
    // KeyboardTable all use that number. The observer is attached last, so notices sent during the
    // sync are not in its list and a test can expect an empty one.
    KeyEditorTest()
    {
        WriteFile(paths.programFolder / "Lang0409.ini",
            "[TEXT]\nKEY_PROMPT_SET=\" - assigned\"\nKEY_PROMPT_SINGLE=\" (key: \"\n"
            "IDS_KEYBOARD_A=A\nIDS_KEYBOARD_LCTRL=Left Ctrl\n");
        keyboard->SetActiveProfile(1);
        Synced();
        editor = &session->Editor();
        session->SetObserver(&observer);
    }

    profiles::ConfigImage& Image() { return session->Context().Image(); }
    // Returns a copy made under the lock, so the caller compares a value that later edits cannot
    // change.
    keys::KeyEntry EntryOf(keys::KeyIndex index)
    {
        std::lock_guard lock(Image().CfgLock);
        return Image().Entry(1, index);
    }
    // Writes into the image directly, past the editor, to give a test its starting entry. An
    // editor that is already open is not told, so the tests call this before Open().
    void SetEntry(keys::KeyIndex index, const keys::KeyEntry& entry)
    {
        std::lock_guard lock(Image().CfgLock);
        Image().SetEntry(1, index, entry);
    }
    // The assignments the keyboard's key map of profile 1 holds.
    keys::KeyTable KeyboardTable() const
    {
        // The decoder needs the factory map beside the written block, both as fixed-size buffers.
        // They start zeroed, so a source shorter than the buffer leaves zeros behind it; a longer
        // one would run past the end.
        keys::KeymapBuffer block {}, factory {};
        const auto written = keyboard->Keymap(1);
        const auto defaults = keyboard->FactoryKeymap();
        std::copy(written.begin(), written.end(), block.begin());
        std::copy(defaults.begin(), defaults.end(), factory.begin());
        keys::KeyTable table {};
        keys::DecodeKeymapBlock(block, factory, table);
        return table;
    }
    // Replaces the list in the image. The editor takes its own list from there when it opens, so a
    // test sets the macros first and opens afterwards.
    void SetMacros(std::vector<macros::MacroRecord> list)
    {
        std::lock_guard lock(Image().CfgLock);
        Image().macros = std::move(list);
    }

    KeyEditor* editor = nullptr;
    RecordingObserver observer;
};

TEST_F(KeyEditorTest, ApplyStoresTheEntryOfEachKind)
{
    // Mouse, media and function choices are made by list position. Media and function store that
    // position as the value, so "function 11" is position 10 and is stored as 10. Mouse positions
    // are turned into codes: 1 becomes 0x172 and 4 becomes 0x162.
    const struct {
        const char* what;
        int control;
        std::function<void(KeyEditor&)> edit;
        EntryBytes bytes;
    } cases[] = {
        { "B captured on A", kKeyA, [](KeyEditor& e) { e.CaptureKey(kCodeB); },
            { 2, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "Right Shift captured on A", kKeyA, [](KeyEditor& e) { e.CaptureKey(0x036); },
            { 2, 0, 0, 0, 0x36, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "A captured on A is the default", kKeyA, [](KeyEditor& e) { e.CaptureKey(kCodeA); }, {} },
        { "right mouse button", kKeyA,
            [](KeyEditor& e) {
                e.SetCaptureMode(CaptureMode::Mouse);
                e.SelectMouse(1);
            },
            { 2, 0, 0, 0, 0x72, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "wheel down", kKeyA,
            [](KeyEditor& e) {
                e.SetCaptureMode(CaptureMode::Mouse);
                e.SelectMouse(4);
            },
            { 2, 0, 0, 0, 0x62, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "V+", kKeyA,
            [](KeyEditor& e) {
                e.ShowPage(EditorPage::Media);
                e.SelectMedia(6);
            },
            { 7, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "function 11", kKeyA,
            [](KeyEditor& e) {
                e.ShowPage(EditorPage::Function);
                e.SelectFunction(10);
            },
            { 8, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "media page, list untouched", kKeyA, [](KeyEditor& e) { e.ShowPage(EditorPage::Media); },
            { 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "macro page with an empty list is the default", kKeyA,
            [](KeyEditor& e) { e.ShowPage(EditorPage::Macro); }, {} },
        { "A on G1 keeps the macro key's code as aux", kG1, [](KeyEditor& e) { e.CaptureKey(kCodeA); },
            { 2, 0, 0x01, 0x03, 0x1E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "G1 cleared", kG1, [](KeyEditor& e) { e.Clear(); },
            { 0, 0, 0x01, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const keys::KeyIndex index = keys::KeyIndexOfControl(c.control);
        // Each case starts from a disabled entry, not from the default. Otherwise the cases that
        // expect all zeros would pass even if Apply() stored nothing.
        SetEntry(index, { keys::KIND_DISABLED, 0, 0, 0, 0 });
        ASSERT_EQ(editor->Open(c.control), index);
        c.edit(*editor);
        const std::optional<keys::KeyEntry> stored = editor->Apply();
        ASSERT_TRUE(stored.has_value());
        // The returned entry and the one in the image are both checked, as Apply() has to report
        // exactly what it stored. For G1 that includes the 0x01, 0x03 in bytes 2 and 3, which were
        // zero in the starting entry.
        EXPECT_EQ(BytesOf(*stored), c.bytes);
        EXPECT_EQ(BytesOf(EntryOf(index)), c.bytes);
        editor->Close();
    }
    EXPECT_EQ(editor->OpenCount(), 0);
}

// Dirty() is no test for whether Apply() has something to store: a mouse choice leaves it false,
// yet Apply() writes 0x172. The image counts as changed only from Apply() on, not from the
// selection.
TEST_F(KeyEditorTest, MouseModeIsAppliedThoughItLeavesApplyDisabled)
{
    ASSERT_EQ(editor->Open(kKeyA), kIndexA);
    editor->SetCaptureMode(CaptureMode::Mouse);
    editor->SelectMouse(1);
    EXPECT_FALSE(editor->Dirty());
    EXPECT_FALSE(session->Context().PendingChanges());
    // OK applies whatever the pages show.
    ASSERT_TRUE(editor->Apply());
    EXPECT_EQ(EntryOf(kIndexA), (keys::KeyEntry { keys::KIND_KEY, 0, 0x172, 0, 0 }));
    EXPECT_TRUE(session->Context().PendingChanges());
}

TEST_F(KeyEditorTest, OpeningLoadsThePageOfTheEntrysKind)
{
    // Values the editor cannot show fall back without being lost: media value 99 shows list
    // position 0 while InitialValue() still gives 99, and unknown kind 12 opens an empty
    // single-key page. A mouse code such as 0x173 switches the capture mode as well and selects
    // position 2.
    const struct {
        keys::KeyEntry entry;
        EditorPage page;
        CaptureMode mode;
        keys::KeyCode captured;
        int listIndex; // mouse, media or function index, by page
    } cases[] = {
        { { keys::KIND_DEFAULT, 0, 0, 0, 0 }, EditorPage::SingleKey, CaptureMode::Keyboard, 0, 0 },
        { { keys::KIND_KEY, 0, kCodeB, 0, 0 }, EditorPage::SingleKey, CaptureMode::Keyboard, kCodeB, 0 },
        { { keys::KIND_KEY, 0, 0x173, 0, 0 }, EditorPage::SingleKey, CaptureMode::Mouse, 0x173, 2 },
        { { keys::KIND_MEDIA, 0, 8, 0, 0 }, EditorPage::Media, CaptureMode::Keyboard, 0, 8 },
        { { keys::KIND_MEDIA, 0, 99, 0, 0 }, EditorPage::Media, CaptureMode::Keyboard, 0, 0 },
        { { keys::KIND_FUNCTION, 0, 3, 0, 0 }, EditorPage::Function, CaptureMode::Keyboard, 0, 3 },
        { { keys::KIND_STOP_MACRO, 0, 0, 0, 0 }, EditorPage::SingleKey, CaptureMode::Keyboard, 0, 0 },
        { { 12, 0, 5, 0, 0 }, EditorPage::SingleKey, CaptureMode::Keyboard, 0, 0 }, // unknown kind
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.entry.kind << " value " << c.entry.value);
        SetEntry(kIndexA, c.entry);
        ASSERT_EQ(editor->Open(kKeyA), kIndexA);
        EXPECT_EQ(editor->Page(), c.page);
        EXPECT_EQ(editor->Mode(), c.mode);
        EXPECT_EQ(editor->CapturedCode(), c.captured);
        EXPECT_EQ(editor->InitialValue(), c.entry.value);
        // Only the index of the page shown is compared. On the single-key page that is the mouse
        // index, which is 0 for entries that hold no mouse code.
        const int index = c.page == EditorPage::Media
            ? editor->MediaIndex()
            : (c.page == EditorPage::Function ? editor->FunctionIndex() : editor->MouseIndex());
        EXPECT_EQ(index, c.listIndex);
        // Loading an entry goes through the same page and mode state as the user's choices, but
        // must not count as an edit.
        EXPECT_FALSE(editor->Dirty());
        EXPECT_EQ(editor->CapturesKeys(), c.page == EditorPage::SingleKey);
        editor->Close();
    }
}

TEST_F(KeyEditorTest, PageButtonsSetDirtyOnlyWhenTheyChangeThePage)
{
    SetEntry(kIndexA, { keys::KIND_MEDIA, 0, 4, 0, 0 });
    editor->Open(kKeyA);
    editor->ShowPage(EditorPage::Media);
    EXPECT_FALSE(editor->Dirty());
    // A choice in the list leaves Dirty() as it was, just as the mouse list does; it is the change
    // of page below that sets it.
    editor->SelectMedia(9);
    EXPECT_FALSE(editor->Dirty());
    editor->ShowPage(EditorPage::Function);
    EXPECT_TRUE(editor->Dirty());
    EXPECT_EQ(editor->ShownKind(), keys::KIND_FUNCTION);
    EXPECT_FALSE(editor->CaptureKey(kCodeB)); // keys are captured on the single-key page only
    editor->ShowPage(EditorPage::SingleKey);
    EXPECT_EQ(editor->ShownKind(), keys::KIND_KEY);
    EXPECT_TRUE(editor->CapturesKeys());
    // Apply() clears Dirty() and leaves the editor open. No key was captured since the page came
    // up, as the attempt on the function page was refused, so there is no code to store.
    ASSERT_TRUE(editor->Apply());
    EXPECT_FALSE(editor->Dirty());
    EXPECT_EQ(EntryOf(kIndexA), keys::KeyEntry {}); // kind 2 without a key is the default
    editor->Close();

    // A kept kind on the single-key page: the page button makes it a (still empty) key choice.
    SetEntry(kIndexA, { keys::KIND_DISABLED, 0, 0, 0, 0 });
    // The disabled entry already opens on the single-key page, so the button changes no page here.
    // Dirty() is still set, because the kind shown goes from disabled to key.
    editor->Open(kKeyA);
    editor->ShowPage(EditorPage::SingleKey);
    EXPECT_TRUE(editor->Dirty());
    EXPECT_EQ(editor->ShownKind(), keys::KIND_KEY);
    editor->Close();
}

TEST_F(KeyEditorTest, CaptureFollowsTheKeyboardCheckBox)
{
    editor->Open(kKeyA);
    // In mouse mode a key press is turned down and leaves no trace: the captured code is still 0
    // after it. Back in keyboard mode the same press is taken and sets Dirty().
    editor->SetCaptureMode(CaptureMode::Mouse);
    EXPECT_FALSE(editor->CaptureKey(kCodeB));
    EXPECT_EQ(editor->CapturedCode(), 0);
    editor->SetCaptureMode(CaptureMode::Keyboard);
    EXPECT_TRUE(editor->CaptureKey(kCodeB));
    EXPECT_TRUE(editor->Dirty());
    EXPECT_EQ(editor->CapturedCode(), kCodeB);
    EXPECT_TRUE(editor->CaptureKey(0x036)); // the last key pressed wins
    EXPECT_EQ(editor->CapturedCode(), 0x036);
    editor->Close();
    EXPECT_FALSE(editor->CaptureKey(kCodeB)); // closed
}

TEST_F(KeyEditorTest, ClearReturnsToTheDefaultFromAnyPage)
{
    SetEntry(kIndexA, { keys::KIND_KEY, 0, kCodeB, 0, 0 });
    editor->Open(kKeyA);
    // Clear() changes only what the editor shows. Closing without Apply() drops it, so nothing in
    // this half reaches the image.
    editor->Clear();
    EXPECT_EQ(editor->ShownKind(), keys::KIND_DEFAULT);
    EXPECT_EQ(editor->CapturedCode(), 0);
    EXPECT_TRUE(editor->Dirty());
    editor->Close();

    SetEntry(kIndexA, { keys::KIND_FUNCTION, 0, 2, 0, 0 });
    editor->Open(kKeyA);
    editor->SetCaptureMode(CaptureMode::Mouse); // not on this page: ignored
    EXPECT_EQ(editor->ShownKind(), keys::KIND_FUNCTION);
    // Clear() also brings back the single-key page in keyboard mode, so the Apply() below finds no
    // code and stores the default in place of function 2.
    editor->Clear();
    EXPECT_EQ(editor->Page(), EditorPage::SingleKey);
    EXPECT_EQ(editor->Mode(), CaptureMode::Keyboard);
    ASSERT_TRUE(editor->Apply());
    EXPECT_EQ(EntryOf(kIndexA), keys::KeyEntry {});
}

TEST_F(KeyEditorTest, AKeptProgramEntryKeepsItsTextUntilAnotherKindIsStored)
{
    // Program texts are kept in one list for all profiles, so the slot comes from profile and
    // index together, not from the index alone.
    const int slot = profiles::GlobalEntryNumber(1, kIndexA);
    {
        std::lock_guard lock(Image().CfgLock);
        Image().SetEntry(1, kIndexA, { keys::KIND_PROGRAM, 0, 0, 0, 0 });
        Image().SetKeyPath(slot, u"/usr/bin/true");
    }
    // The total has to be above zero here, or the check for 0 at the end would prove nothing.
    const std::uint32_t textBytes = Image().keyPathBytes;
    ASSERT_GT(textBytes, 0u);

    editor->Open(kKeyA);
    EXPECT_EQ(editor->ShownKind(), keys::KIND_PROGRAM);
    EXPECT_EQ(editor->Page(), EditorPage::SingleKey);
    // Nothing was edited, so Apply() stores the program entry again. It must leave the text and
    // the byte total alone, although the editor has no page for this kind.
    ASSERT_TRUE(editor->Apply());
    EXPECT_EQ(EntryOf(kIndexA).kind, keys::KIND_PROGRAM);
    EXPECT_EQ(Image().keyPaths[std::size_t(slot)].text, u"/usr/bin/true");
    EXPECT_EQ(Image().keyPathBytes, textBytes);

    // The editor is still open after the first Apply(), so this is a second edit of the same
    // entry. Storing a key frees the slot's text, and as it was the only one, the total drops to
    // 0.
    editor->CaptureKey(kCodeB);
    ASSERT_TRUE(editor->Apply());
    EXPECT_EQ(EntryOf(kIndexA), (keys::KeyEntry { keys::KIND_KEY, 0, kCodeB, 0, 0 }));
    EXPECT_TRUE(Image().keyPaths[std::size_t(slot)].empty());
    EXPECT_EQ(Image().keyPathBytes, 0u);
}

TEST_F(KeyEditorTest, MacroOnlyModeEditsTheNinthMacroKey)
{
    SetMacros({ Macro(5, 3), Macro(7, 1) });
    // G1 is entry 256, so the ninth macro key is 256 + 8 = 264.
    ASSERT_EQ(editor->Open(kMacroOnlyControlId), 264);
    EXPECT_TRUE(editor->MacroOnly());
    EXPECT_EQ(editor->Page(), EditorPage::Macro);
    EXPECT_FALSE(editor->CapturesKeys());
    // Only the macro page exists.
    editor->ShowPage(EditorPage::Media);
    editor->Clear();
    EXPECT_EQ(editor->Page(), EditorPage::Macro);
    // Looking at the macros leaves G9 as it was; a macro picked in the list goes to it.
    const keys::KeyEntry before = EntryOf(264);
    // Apply() returns an entry even when there is nothing to change, so its result does not tell
    // whether the image was altered; PendingChanges() does.
    ASSERT_TRUE(editor->Apply());
    EXPECT_EQ(EntryOf(264), before);
    EXPECT_FALSE(session->Context().PendingChanges());
    // PickMacro() takes a position in the list, not an id. Position 0 is Macro(5, 3), so the entry
    // gets kind 4, repeat count 3 and value 5.
    editor->PickMacro(0);
    EXPECT_TRUE(editor->Dirty());
    ASSERT_TRUE(editor->Apply());
    EXPECT_EQ(BytesOf(EntryOf(264)), (EntryBytes { 4, 0, 3, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    editor->Close();

    // The keyboard gets the macro key playing position 0 after the window's Apply.
    session->Transfer().ApplyChanges();
    // The image holds macro ids and the keyboard holds list positions, so this table cannot be
    // compared with the image's entries directly: id 5 went out as position 0 and comes back as 1.
    const keys::KeyTable table = KeyboardTable();
    EXPECT_EQ(table[264].kind, keys::KIND_MACRO);
    EXPECT_EQ(table[264].value, 1); // position 0 reads back as macro id 1
}

TEST_F(KeyEditorTest, AMacroEntryIsKeptAsItIsAndAnEmptyListMakesItTheDefault)
{
    SetMacros({ Macro(5, 3), Macro(7, 1) });
    // The repeat count shown, and stored, is the macro's own.
    SetEntry(kIndexA, { keys::KIND_MACRO, 9, 7, 0, 0 });
    editor->Open(kKeyA);
    EXPECT_EQ(editor->Page(), EditorPage::Macro);
    EXPECT_EQ(editor->Macro(), (MacroChoice { 7, 1 }));
    ASSERT_TRUE(editor->Apply());
    EXPECT_EQ(EntryOf(kIndexA), (keys::KeyEntry { keys::KIND_MACRO, 1, 7, 0, 0 }));
    editor->Close();

    // Another kind switched to the macro page shows no macro; Apply takes the first one with
    // the repeat count field as it stands.
    SetEntry(kIndexA, { keys::KIND_MEDIA, 0, 1, 0, 0 });
    editor->Open(kKeyA);
    editor->ShowPage(EditorPage::Macro);
    EXPECT_EQ(session->Macros().Selected(), -1);
    ASSERT_TRUE(editor->Apply());
    // The stored count is 1, not the 3 of Macro(5, 3): the macro was never selected, so its own
    // count was not loaded into the field.
    EXPECT_EQ(EntryOf(kIndexA), (keys::KeyEntry { keys::KIND_MACRO, 1, 5, 0, 0 }));
    editor->Close();

    SetMacros({});
    // The entry still names macro 5 from the step before, but the list is now empty. Macro() has
    // nothing to show, and Apply() writes the default so that no entry is left pointing at a
    // missing macro.
    editor->Open(kKeyA);
    EXPECT_FALSE(editor->Macro().has_value());
    ASSERT_TRUE(editor->Apply());
    EXPECT_EQ(EntryOf(kIndexA), keys::KeyEntry {});
}

TEST_F(KeyEditorTest, ApplyMarksTheEditPendingAndRebuildsTheKeyButtons)
{
    editor->Open(kKeyA);
    editor->CaptureKey(0x01D); // Left Ctrl
    // Notices from opening and capturing are dropped here, so the list holds those of Apply()
    // alone. It must send one combined notice, not one for each part that changed.
    observer.notices.clear();
    ASSERT_TRUE(editor->Apply());
    ASSERT_EQ(observer.notices.size(), 1u);
    // The editor's macro list became the image's; the edit is a step of the undo history.
    EXPECT_EQ(observer.notices[0],
        SessionChange::KeyEditor | SessionChange::KeyButtons | SessionChange::ApplyState
            | SessionChange::Macros | SessionChange::EditHistory);
    EXPECT_TRUE(session->Context().ApplyEnabled());
    const KeyButtonView* button = session->Keys().Button(kKeyA);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->checked);
    // The tool tip is put together from the texts the fixture wrote: "A", " - assigned", " (key: "
    // and "Left Ctrl". The closing bracket is in none of them and is added by the code that builds
    // it.
    EXPECT_EQ(button->toolTip, "A - assigned (key: Left Ctrl)");
    EXPECT_FALSE(session->Keys().Button(kKeyB)->checked);
    editor->Close();

    // The window's Apply writes the key map with A sending Left Ctrl.
    session->Transfer().ApplyChanges();
    // Until ApplyChanges() the edit is only in the image; this reads back what the keyboard itself
    // now holds.
    const keys::KeyTable table = KeyboardTable();
    EXPECT_EQ(table[std::size_t(kIndexA)], (keys::KeyEntry { keys::KIND_KEY, 0, 0x01D, 0, 0 }));
}

TEST_F(KeyEditorTest, WhileOpenProfileSwitchesAreRefused)
{
    editor->Open(kKeyA);
    EXPECT_TRUE(session->Context().KeyEditorOpen());
    // SelectProfile() returns 0 when it refuses and 1 when it switches. The keyboard's own profile
    // is checked as well, since a refusal must not have reached it.
    EXPECT_EQ(session->Switching().SelectProfile(2), 0);
    EXPECT_EQ(keyboard->ActiveProfile(), 1);
    editor->Close();
    EXPECT_FALSE(session->Context().KeyEditorOpen());
    EXPECT_EQ(session->Switching().SelectProfile(2), 1);
    EXPECT_EQ(keyboard->ActiveProfile(), 2);
}

TEST_F(KeyEditorTest, WithThePanelOnApplyLeavesTheColourFaceUnmarked)
{
    // This call is a toggle: the one here turns the panel on, and the one at the end of the test
    // turns it off again. With the panel on, the assignment shows only in the tool tip; the mark
    // appears once it is off.
    session->OnLightingPanelSwitch();
    ASSERT_TRUE(session->Lighting().PanelOn());
    editor->Open(kG1);
    editor->CaptureKey(0x01D);
    ASSERT_TRUE(editor->Apply());
    const KeyButtonView* g1 = session->Keys().Button(kG1);
    EXPECT_FALSE(g1->checked);
    EXPECT_NE(g1->toolTip.find("Left Ctrl"), std::string::npos) << g1->toolTip;
    editor->Close();
    session->OnLightingPanelSwitch(); // off: the assignment face with the mark
    EXPECT_TRUE(session->Keys().Button(kG1)->checked);
}

TEST_F(KeyEditorTest, TheMacroPageShowsTheAssignedMacroOrTheFirst)
{
    SetMacros({ Macro(5, 3), Macro(7, 1) });
    const MacroEditor& macros = session->Macros();
    // Macro 7 sits at position 1, and the missing macro 9 falls back to position 0. The page
    // button selects the first macro for a default entry but not for a media entry, which stays at
    // -1 although Apply() would then take the first macro.
    const struct {
        keys::KeyEntry entry;
        int position; // when opened
        int byButton; // after the macro page button
    } cases[] = {
        { { keys::KIND_MACRO, 1, 7, 0, 0 }, 1, 1 },
        { { keys::KIND_MACRO, 1, 9, 0, 0 }, 0, 0 }, // that macro is gone
        { { keys::KIND_MEDIA, 0, 2, 0, 0 }, -1, -1 }, // no macro until the user picks one
        { { keys::KIND_DEFAULT, 0, 0, 0, 0 }, -1, 0 },
    };
    for (const auto& c : cases) {
        SetEntry(kIndexA, c.entry);
        editor->Open(kKeyA);
        // The editor's list lives only while it is open: Open() fills it from the image and
        // Close() empties it. The selection has to be read between the two.
        ASSERT_EQ(macros.Macros().size(), 2u);
        EXPECT_EQ(macros.Selected(), c.position) << c.entry.value;
        editor->ShowPage(EditorPage::Macro);
        EXPECT_EQ(macros.Selected(), c.byButton) << c.entry.value;
        editor->Close();
        EXPECT_TRUE(macros.Macros().empty());
    }
    SetMacros({});
    editor->Open(kKeyA);
    editor->ShowPage(EditorPage::Macro);
    EXPECT_EQ(macros.Selected(), -1);
}

TEST_F(KeyEditorTest, NothingOpensForButtonsWithoutAnEntryAndNothingIsStoredWhenClosed)
{
    // Both controls have no key entry, so Open() returns -1 and the editor stays closed. Apply()
    // then gives no entry, sends no notice and leaves nothing pending.
    EXPECT_EQ(editor->Open(keys::kFnControlId), -1);
    EXPECT_EQ(editor->Open(1016), -1); // D1
    EXPECT_FALSE(editor->IsOpen());
    EXPECT_FALSE(editor->Apply().has_value());
    EXPECT_TRUE(observer.notices.empty());
    EXPECT_FALSE(session->Context().PendingChanges());
    editor->Open(kKeyA);
    EXPECT_EQ(editor->OpenCount(), 1);
    editor->Close();
    // The second Close() has no effect; the count stays at 0 and does not go below it.
    editor->Close();
    EXPECT_EQ(editor->OpenCount(), 0);
}

} // namespace
} // namespace vexlo::session::test
