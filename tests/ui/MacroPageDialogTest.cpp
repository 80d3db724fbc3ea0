// SPDX-License-Identifier: GPL-3.0-or-later

#include "KeyEditorDialog.h"

#include "macros/MacroArea.h"
#include "session/MacroEditor.h"
#include "session/MacroRecorder.h"

#include <algorithm>

#include <QApplication>
#include <QHeaderView>

namespace vexlo::ui::test {
namespace {

using Rows = std::vector<std::array<QString, 3>>;

// The key editor's macro page on a synced simulated keyboard.
class MacroPageDialog : public KeyEditorDialog {
protected:
    // The control is looked up by id on each call, and the cast gives null if that control is not
    // a tree, so this is for use while the macro page's list exists.
    QTreeWidget* Actions() const { return qobject_cast<QTreeWidget*>(editor_->Control(id::kActionList)); }
    Rows Shown() const
    {
        Rows rows;
        // Column 0 holds the key's name, column 1 the arrow for press or release and column 2 the
        // pause in milliseconds, so a row compares as { "A", kDown, "450" }.
        for (int i = 0; i < Actions()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = Actions()->topLevelItem(i);
            rows.push_back({ item->text(0), item->text(1), item->text(2) });
        }
        return rows;
    }
    // Opens the row's cell editor, types into it and leaves it with Enter.
    void EditPause(int row, const QString& digits)
    {
        // topLevelItem gives null for a row past the end. The ASSERTs here only leave this helper,
        // not the calling test, which then fails on the recorded failure.
        QTreeWidgetItem* item = Actions()->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        Actions()->setCurrentItem(item);
        Actions()->editItem(item, 2);
        // The open cell editor is a child of the list's viewport, not of the list's item, so it
        // can only be found there after editItem has made it.
        auto* field = Actions()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        field->setText(digits);
        QTest::keyClick(field, Qt::Key_Return);
        Settle();
    }
    // The list commits an editor's value after Enter, and the page takes it after the editor
    // has closed: both are queued, one after the other.
    static void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void RecordOption(bool measured)
    {
        // Tick is used only when the box differs from the wanted state, so the outcome does not
        // depend on how the box stood before.
        if (qobject_cast<QCheckBox*>(editor_->Control(id::kRecordDelay))->isChecked() != measured)
            Tick(id::kRecordDelay);
    }
    std::string ButtonText(int controlId) const { return editor_->Button(controlId)->text().toStdString(); }
    std::string TextOf(std::string_view key) const { return texts_->GetText(key, 0); }
};

const QString kDown = QString::fromUtf8("\u2193");
// The two leading spaces are part of the cell's text. Shown compares whole strings, so a release
// row does not match without them.
const QString kUp = QString::fromUtf8("  \u2191");

TEST_F(MacroPageDialog, ARecordedMacroIsEditedAppliedAndWrittenToTheKeyboard)
{
    ClickKey(kG1);
    Click(id::kMacroPage);
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_FALSE(editor_->Button(id::kMacroRecord)->isEnabled()); // no macro yet
    Click(id::kMacroAdd);
    EXPECT_EQ(MacroList()->currentText(), "Macro 1");
    // The button's text before the first recording comes from another text key than the one it
    // shows after a recording has been stopped.
    EXPECT_EQ(ButtonText(id::kMacroRecord), TextOf(settings::textkey::A_RECORD));
    RecordOption(true);

    Click(id::kMacroRecord);
    EXPECT_TRUE(editor_->Button(id::kMacroRecord)->isSelected());
    EXPECT_EQ(ButtonText(id::kMacroRecord), TextOf(settings::textkey::MACRO_ACTION_STOP_RECORD));
    // The choice of macro is locked while events come in, so they cannot end up in another macro;
    // deleting events stays possible and is used further down.
    for (int locked : { id::kMacroAdd, id::kMacroDelete, id::kMacroList })
        EXPECT_FALSE(editor_->Control(locked)->isEnabled()) << locked;
    EXPECT_TRUE(editor_->Button(id::kEventDelete)->isEnabled());
    // The editor itself grabs the keyboard, so key events reach it whichever child had the focus.
    EXPECT_EQ(QWidget::keyboardGrabber(), editor_);

    // The pauses are the key events' own times, whatever the program's were.
    KeySpy spy;
    editor_->installEventFilter(&spy);
    // The last argument is the event's own time in milliseconds. The calls follow each other at
    // once, so a pause measured by a clock would be near 0.
    Key(QEvent::KeyPress, kEvA, false, Qt::Key_A, 10'000);
    Key(QEvent::KeyRelease, kEvA, true, Qt::Key_A, 10'400); // auto-repeat
    Key(QEvent::KeyPress, kEvA, true, Qt::Key_A, 10'400);
    Key(QEvent::KeyRelease, kEvA, false, Qt::Key_A, 10'450);
    Key(QEvent::KeyPress, kEvB, false, Qt::Key_B, 10'520);
    Key(QEvent::KeyRelease, kEvB, false, Qt::Key_B, 10'600);
    // F1 is recorded like any key and opens no help meanwhile.
    Key(QEvent::KeyPress, kEvF1, false, Qt::Key_F1, 10'700);
    Key(QEvent::KeyRelease, kEvVolumeUp, false, Qt::Key_VolumeUp, 10'800); // passed on
    // Only the volume key's release gets as far as the spy; the recorded keys and the auto-repeat
    // pair are held back. The event carries the key's code plus a fixed offset.
    EXPECT_EQ(spy.seen, std::vector<quint32> { kEvVolumeUp + keys::kNativeKeycodeOffset });
    EXPECT_EQ(helpRequests_, 0);
    // A row's pause is the time to the next recorded event: A is down from 10000 to 10450, so 450,
    // as the auto-repeat pair at 10400 does not split it. Then follow 70, 80 and 100. F1 has no
    // successor and keeps 0, since the volume key at 10800 does not count.
    EXPECT_EQ(Shown(),
        (Rows { { "A", kDown, "450" }, { "A", kUp, "70" }, { "B", kDown, "80" }, { "B", kUp, "100" },
            { "F1", kDown, "0" } }));
    // The newest row is the current one, so the delete click below removes F1 and leaves four
    // events.
    EXPECT_EQ(Actions()->currentItem(), Actions()->topLevelItem(4));

    // Opening a pause cell stops the recording; a typed pause is rounded down to 10 ms.
    Click(id::kEventDelete);
    EditPause(1, "12345");
    // The stop must also undo what the start did: the grab is released and the macro controls are
    // enabled again.
    EXPECT_FALSE(session_->Recorder().Recording());
    EXPECT_EQ(ButtonText(id::kMacroRecord), TextOf(settings::textkey::MACRO_ACTION_RECORD));
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_TRUE(editor_->Control(id::kMacroAdd)->isEnabled());
    EXPECT_EQ(Shown()[1][2], "12340");
    EXPECT_TRUE(ApplyEnabled());

    Click(id::kOk);
    ASSERT_FALSE(editor_->isVisible());
    const keys::KeyIndex g1 = keys::KeyIndexOfControl(kG1);
    // After OK the key's entry already plays a macro, but the keyboard is written only by the
    // window's Apply below.
    EXPECT_EQ(Entry(g1).kind, keys::KIND_MACRO);
    ASSERT_TRUE(window_->Button(IDC_APPLY)->isEnabled());
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);

    const std::vector<uint8_t> area = keyboard_->MacroArea();
    ASSERT_TRUE(macros::HasMacroAreaMarker(area));
    const macros::DecodedMacroArea decoded = macros::DecodeMacroArea(area, u"Macro ");
    ASSERT_EQ(decoded.macros.size(), 1u);
    EXPECT_EQ(decoded.macros[0].name, u"Macro 1");
    // 0x01E is the key shown as A and 0x030 the one shown as B. The typed 12340 has replaced the
    // measured 70, and F1 is gone.
    EXPECT_EQ(decoded.macros[0].events,
        (std::vector<macros::MacroEvent> { { 450, 0x01E, macros::kActionPress },
            { 12340, 0x01E, macros::kActionRelease }, { 80, 0x030, macros::kActionPress },
            { 100, 0x030, macros::kActionRelease } }));
    const keys::KeyEntry played = KeyboardTable()[std::size_t(g1)];
    EXPECT_EQ(played.kind, keys::KIND_MACRO);
    // The key table and the macro area are separate memories; the key plays this macro only if its
    // value is the id found in the area.
    EXPECT_EQ(played.value, decoded.macros[0].id);
}

TEST_F(MacroPageDialog, CellEditorsTakePausesKeysAndActionsFromTheirLists)
{
    {
        profiles::ConfigImage& image = session_->Context().Image();
        // The lock covers the seeding alone: the block ends before the editor is opened, so code
        // that takes CfgLock there does not wait on this thread.
        std::lock_guard lock(image.CfgLock);
        macros::MacroRecord macro;
        macro.id = 9;
        macro.name = u"Salute";
        macro.repeatCount = 4;
        macro.events = { { 30, 0x01E, macros::kActionPress }, { 0, 0x01E, macros::kActionRelease } };
        image.macros = { macro };
        // The entry says 7 repeats and the record 4, so the 4 expected in the field shows that the
        // page reads the record.
        image.SetEntry(keyboard_->ActiveProfile(), kIndexA, { keys::KIND_MACRO, 7, 9, 0, 0 });
    }
    ClickKey(kKeyA);
    EXPECT_EQ(MacroList()->currentText(), "Salute");
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor_->Control(id::kRepeatCount))->text(), "4");
    EXPECT_EQ(Shown(), (Rows { { "A", kDown, "30" }, { "A", kUp, "0" } }));
    EXPECT_EQ(Actions()->headerItem()->text(2).toStdString(), TextOf(settings::textkey::MACRO_DELAY_MS));

    EditPause(0, "99999");
    // A pause over the limit raises one prompt and is then cut to the highest one allowed, 40000.
    EXPECT_EQ(prompts_->asked, std::vector<std::string> { "MACRO_ACTION_ERR_DELAY_MAX" });
    EXPECT_EQ(Shown()[0][2], "40000");

    QTreeWidgetItem* second = Actions()->topLevelItem(1);
    Actions()->setCurrentItem(second);
    Actions()->editItem(second, 0);
    auto* keysList = Actions()->viewport()->findChild<QComboBox*>();
    ASSERT_NE(keysList, nullptr);
    ASSERT_EQ(keysList->count(), keys::kNewKeyCount);
    EXPECT_EQ(keysList->currentIndex(), keys::ListPositionOf(0x01E));
    const int positionB = keys::ListPositionOf(0x030);
    keysList->setCurrentIndex(positionB);
    // Setting the index from code does not emit activated, which a combo box keeps for a user's
    // choice, so it is emitted by hand.
    emit keysList->activated(positionB);
    Settle();
    EXPECT_EQ(Shown()[1], (std::array<QString, 3> { "B", kUp, "0" }));

    // The repeat count is corrected as it is typed.
    auto* count = qobject_cast<QLineEdit*>(editor_->Control(id::kRepeatCount));
    count->setFocus();
    count->selectAll();
    QTest::keyClicks(count, "300");
    // The digits arrive one by one: 3 and 30 are in range, and the last 0 makes 300, which becomes
    // 255 at once.
    EXPECT_EQ(count->text(), "255");
    Click(id::kOk);
    EXPECT_EQ(Entry(kIndexA), (keys::KeyEntry { keys::KIND_MACRO, 255, 9, 0, 0 }));
}

TEST_F(MacroPageDialog, TheMacroListNamesAddsAndDeletesMacros)
{
    ClickKey(kKeyA);
    Click(id::kMacroPage);
    // With no macro, a typed name makes one; Add then adds another.
    TypeName("Hello");
    Click(id::kMacroAdd);
    ASSERT_EQ(MacroList()->count(), 2);
    EXPECT_EQ(MacroList()->itemText(0), "Hello");
    EXPECT_EQ(MacroList()->currentIndex(), 1);
    PickMacro(0);
    EXPECT_EQ(session_->Macros().Selected(), 0);
    Click(id::kMacroDelete);
    EXPECT_EQ(MacroList()->count(), 1);
    // The first delete leaves the other macro selected, so the same click empties the list.
    Click(id::kMacroDelete);
    EXPECT_EQ(MacroList()->count(), 0);
    EXPECT_EQ(MacroList()->lineEdit()->text(), "");
    for (int controlId : { id::kMacroRecord, id::kEventDelete, id::kEventsClear, id::kEventTop, id::kEventUp,
             id::kEventDown, id::kEventBottom })
        EXPECT_FALSE(editor_->Button(controlId)->isEnabled()) << controlId;
    EXPECT_TRUE(prompts_->asked.empty()); // macros made in this opening go without a question
}

TEST_F(MacroPageDialog, ANameTypedIntoTheFieldIsKeptWhateverIsClickedNext)
{
    // The image buttons take no focus, so a click never ends the field's editing first.
    const struct {
        int button;
        const char* name;
    } cases[] = {
        { id::kOk, "OK" },
        { id::kApply, "Apply" },
        { id::kMacroAdd, "Add" },
        { id::kMacroRecord, "Record" },
        { id::kSingleKeyPage, "another page" },
    };
    // Declared outside the loop because the last name, "Jump another page", is looked for on the
    // keyboard afterwards.
    QString typed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClickKey(kG1);
        Click(id::kMacroPage);
        // Only a pass with an empty list needs Add; later passes find the macros that earlier ones
        // stored.
        if (MacroList()->count() == 0)
            Click(id::kMacroAdd);
        typed = QString("Jump ") + c.name;
        TypeName(typed);
        Click(c.button);
        // OK has closed the editor already; after the other buttons it is still open and has to be
        // confirmed to store the name.
        if (editor_->isVisible())
            Click(id::kOk);
        ASSERT_FALSE(editor_->isVisible());
        std::lock_guard lock(session_->Context().Image().CfgLock);
        const auto& list = session_->Context().Image().macros;
        EXPECT_TRUE(std::any_of(list.begin(), list.end(),
            [&](const macros::MacroRecord& m) { return m.name == typed.toStdU16String(); }));
    }

    // The window's Apply writes it to the keyboard.
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);
    const macros::DecodedMacroArea decoded = macros::DecodeMacroArea(keyboard_->MacroArea(), u"Macro ");
    EXPECT_TRUE(std::any_of(decoded.macros.begin(), decoded.macros.end(),
        [&](const macros::MacroRecord& m) { return m.name == typed.toStdU16String(); }));
}

TEST_F(MacroPageDialog, ANameThatBeginsAnotherMacrosNameIsANameOfItsOwn)
{
    ClickKey(kKeyA);
    Click(id::kMacroPage);
    TypeName("Copy all");
    Click(id::kMacroAdd);
    // A name that only begins another macro's name is a name of its own.
    TypeName("Copy");
    Click(id::kApply);
    // The new macro takes the name as typed. Completing it to "Copy all", or jumping to entry 0,
    // would fail here.
    EXPECT_EQ(MacroList()->itemText(1), "Copy");
    EXPECT_EQ(MacroList()->itemText(0), "Copy all");

    // The other macro's whole name, in other letter case, never makes two macros of one name.
    TypeName("copy ALL");
    Click(id::kApply);
    EXPECT_EQ(MacroList()->itemText(0), "Copy all");
    // Which name the second macro ends up with is left open; it only must not equal the first
    // one's in any letter case.
    EXPECT_NE(MacroList()->itemText(1).compare("Copy all", Qt::CaseInsensitive), 0);
    Click(id::kOk);
}

} // namespace
} // namespace vexlo::ui::test
