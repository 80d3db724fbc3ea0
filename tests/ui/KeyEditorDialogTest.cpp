// SPDX-License-Identifier: GPL-3.0-or-later

#include "KeyEditorDialog.h"

#include "macros/MacroArea.h"

namespace vexlo::ui::test {
namespace {

TEST_F(KeyEditorDialog, ATypedKeyIsStoredByOkAndWrittenByTheWindowsApply)
{
    CPngButton* keyA = window_->Button(kKeyA);
    ClickKey(kKeyA);
    ASSERT_TRUE(editor_->isVisible());
    EXPECT_TRUE(editor_->isModal());
    EXPECT_EQ(session_->Editor().EntryIndex(), kIndexA);
    EXPECT_EQ(QWidget::keyboardGrabber(), editor_);
    // The key stays lit while its editor is open.
    EXPECT_EQ(keyA->CurrentImage().cacheKey(), window_->statePictures()[kPicOver].cacheKey());
    EXPECT_TRUE(editor_->Button(id::kSingleKeyPage)->isSelected());
    EXPECT_FALSE(ApplyEnabled());

    Tap(kEvB);
    EXPECT_EQ(KeyNameShown(), "B");
    EXPECT_TRUE(ApplyEnabled());
    // One key per arming: a click on the field takes the next one.
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    ClickKeyField();
    Tap(kEvRightShift);
    EXPECT_EQ(KeyNameShown(), "Right Shift");

    Click(id::kOk);
    EXPECT_FALSE(editor_->isVisible());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_FALSE(session_->Editor().IsOpen());
    // Its usual looks are back: marked as assigned, it shows the fifth one.
    EXPECT_TRUE(keyA->isSelected());
    EXPECT_EQ(keyA->CurrentImage().cacheKey(), window_->statePictures()[kPicDisable].cacheKey());
    EXPECT_NE(keyA->toolTipText().indexOf("Right Shift"), -1) << keyA->toolTipText().toStdString();

    ASSERT_TRUE(window_->Button(IDC_APPLY)->isEnabled());
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);
    EXPECT_EQ(KeyboardTable()[std::size_t(kIndexA)], (keys::KeyEntry { keys::KIND_KEY, 0, 0x036, 0, 0 }));
}

TEST_F(KeyEditorDialog, OneKeyIsTakenPerArmingAndMediaKeysPassOn)
{
    ClickKey(kKeyA);
    KeySpy spy;
    editor_->installEventFilter(&spy);

    // Print Screen: its press is taken and ends the capture; its release reaches the dialog.
    Key(QEvent::KeyPress, kEvPrintScreen);
    EXPECT_EQ(KeyNameShown(), "Print Screen");
    Click(id::kApply);
    EXPECT_FALSE(ApplyEnabled());
    Key(QEvent::KeyRelease, kEvPrintScreen);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(spy.seen.size(), 1u);
    // A lone release of Print Screen (the desktop took the press) is taken too.
    ClickKeyField();
    Key(QEvent::KeyRelease, kEvPrintScreen);
    EXPECT_TRUE(ApplyEnabled());
    Click(id::kApply);

    // A held key is taken once; its auto-repeats and its release change nothing.
    ClickKeyField();
    Key(QEvent::KeyPress, kEvB);
    Click(id::kApply);
    for (int i = 0; i < 3; ++i)
        Key(QEvent::KeyPress, kEvB, true);
    Key(QEvent::KeyRelease, kEvB);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(session_->Editor().CapturedCode(), 0x030);

    // A multimedia key passes on while the field waits, which keeps waiting.
    ClickKeyField();
    spy.seen.clear();
    Tap(kEvVolumeUp);
    EXPECT_EQ(spy.seen.size(), 2u);
    EXPECT_EQ(session_->Editor().CapturedCode(), 0x030);
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(QWidget::keyboardGrabber(), editor_);

    // A on the A key is its default assignment.
    Tap(kEvA);
    Click(id::kOk);
    EXPECT_EQ(Entry(kIndexA), keys::KeyEntry {});
    EXPECT_FALSE(window_->Button(kKeyA)->isSelected());
}

TEST_F(KeyEditorDialog, TabAndEscapeCanBeChosenYetNeitherKeepsTheFocusInTheKeyField)
{
    ClickKey(kKeyA);
    QWidget* field = editor_->Control(id::kKeyName);
    ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, 1000));

    // The field waits for a key: Tab is taken as the key to send.
    Key(QEvent::KeyPress, kEvTab, false, Qt::Key_Tab);
    Key(QEvent::KeyRelease, kEvTab, false, Qt::Key_Tab);
    EXPECT_EQ(KeyNameShown(), "Tab");
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    // The next Tab moves on, and Shift+Tab comes back to a field waiting for a key.
    Key(QEvent::KeyPress, kEvTab, false, Qt::Key_Tab);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    field->setFocus(Qt::BacktabFocusReason);
    EXPECT_EQ(QWidget::keyboardGrabber(), editor_);
    Key(QEvent::KeyPress, kEvEscape, false, Qt::Key_Escape);
    EXPECT_EQ(KeyNameShown(), "Esc");
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_TRUE(editor_->isVisible());
    Click(id::kOk);
    EXPECT_EQ(Entry(kIndexA), (keys::KeyEntry { keys::KIND_KEY, 0, 0x001, 0, 0 }));
}

// Another window coming and going (a question, another program) leaves the field as it was:
// a field that has taken its key does not take the next one when its window is back.
TEST_F(KeyEditorDialog, AWindowComingBackDoesNotArmTheKeyFieldAgain)
{
    ClickKey(kKeyA);
    QWidget* field = editor_->Control(id::kKeyName);
    ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, 1000));
    Tap(kEvB);
    EXPECT_EQ(KeyNameShown(), "B");
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&other] { return QApplication::activeWindow() == &other; }, 1000));
    editor_->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == editor_; }, 1000));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    Tap(kEvA);
    EXPECT_EQ(KeyNameShown(), "B");
    Click(id::kCancel);
}

TEST_F(KeyEditorDialog, PageButtonsShowTheirControlsAndTheGrabFollowsTheSingleKeyPage)
{
    ClickKey(kKeyA);
    EXPECT_TRUE(Shown(id::kKeyName));
    EXPECT_FALSE(Shown(id::kMediaList));

    Click(id::kMediaPage);
    EXPECT_TRUE(Shown(id::kMediaList));
    EXPECT_TRUE(Shown(id::kMediaHint));
    EXPECT_FALSE(Shown(id::kKeyName));
    EXPECT_FALSE(Shown(id::kMouseList));
    EXPECT_TRUE(editor_->Button(id::kMediaPage)->isSelected());
    EXPECT_FALSE(editor_->Button(id::kSingleKeyPage)->isSelected());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_TRUE(ApplyEnabled());
    Choose(id::kMediaList, 6);
    Click(id::kApply);
    EXPECT_EQ(Entry(kIndexA), (keys::KeyEntry { keys::KIND_MEDIA, 0, 6, 0, 0 }));

    Click(id::kFunctionPage);
    EXPECT_TRUE(Shown(id::kFunctionList));
    EXPECT_FALSE(Shown(id::kMediaList));
    Choose(id::kFunctionList, 3);

    Click(id::kMacroPage);
    EXPECT_TRUE(Shown(id::kActionList));
    EXPECT_FALSE(Shown(id::kFunctionList));

    // Back on the single-key page the grab returns; Clear goes back to no key.
    Click(id::kSingleKeyPage);
    EXPECT_EQ(QWidget::keyboardGrabber(), editor_);
    Tap(kEvB);
    EXPECT_EQ(KeyNameShown(), "B");
    Click(id::kClear);
    EXPECT_EQ(KeyNameShown(), "");
    EXPECT_TRUE(qobject_cast<QCheckBox*>(editor_->Control(id::kKeyboardMode))->isChecked());
    EXPECT_EQ(session_->Editor().ShownKind(), keys::KIND_DEFAULT);

    // Mouse mode: the list is the choice and typed keys are taken but not chosen.
    Tick(id::kMouseMode);
    EXPECT_TRUE(editor_->Control(id::kMouseList)->isEnabled());
    EXPECT_FALSE(editor_->Control(id::kKeyName)->isEnabled());
    Choose(id::kMouseList, 1);
    Tap(kEvB);
    EXPECT_EQ(session_->Editor().CapturedCode(), 0);
    // The check box of the mode in use stays ticked when clicked again.
    Tick(id::kMouseMode);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(editor_->Control(id::kMouseMode))->isChecked());
    Click(id::kOk);
    EXPECT_EQ(Entry(kIndexA), (keys::KeyEntry { keys::KIND_KEY, 0, keys::kCodeMouseRight, 0, 0 }));
}

TEST_F(KeyEditorDialog, EscapeClosesAsCancelDoesKeepingTheEntryAndEnterDoesNotClose)
{
    const auto pressEscape = [this] {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(editor_, &escape);
    };
    // Nothing edited: Escape closes at once.
    ClickKey(kKeyA);
    pressEscape();
    EXPECT_FALSE(editor_->isVisible());

    ClickKey(kKeyA);
    Tap(kEvB);
    Click(id::kMediaPage);
    for (int key : { Qt::Key_Return, Qt::Key_Enter }) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(editor_, &press);
        EXPECT_TRUE(editor_->isVisible()) << key;
    }
    // F1 asks for the help page where keys are not captured.
    Key(QEvent::KeyPress, kEvF1, false, Qt::Key_F1);
    EXPECT_EQ(helpRequests_, 1);

    // An edit not applied yet is dropped only when the question is answered Yes.
    QString asked;
    int answered = 0;
    AnswerNextModal(
        [&](QWidget* box) {
            asked = qobject_cast<QMessageBox*>(box)->text();
            ClickBoxButton(box, QMessageBox::No);
        },
        &answered);
    pressEscape();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(asked, "Discard the changes made in this window that are not applied yet?");
    EXPECT_TRUE(editor_->isVisible());
    EXPECT_TRUE(session_->Editor().Dirty());
    AnswerNextModal([](QWidget* box) { ClickBoxButton(box, QMessageBox::Yes); }, &answered);
    pressEscape();
    EXPECT_EQ(answered, 2);
    EXPECT_FALSE(editor_->isVisible());
    EXPECT_FALSE(session_->Editor().IsOpen());
    EXPECT_EQ(Entry(kIndexA), keys::KeyEntry {});
    EXPECT_FALSE(session_->Context().PendingChanges());
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
}

TEST_F(KeyEditorDialog, GKeysOpenWithThePanelOnAndTheMacroButtonOpensTheMacroOnlyEditor)
{
    PanelOn();
    ClickKey(kKeyA); // the lighting face: no editor
    EXPECT_FALSE(editor_->isVisible());
    ClickKey(kG1);
    ASSERT_TRUE(editor_->isVisible());
    EXPECT_EQ(session_->Editor().EntryIndex(), keys::KeyIndexOfControl(kG1));
    EXPECT_TRUE(editor_->screen()->availableGeometry().contains(editor_->geometry()));
    Click(id::kCancel);

    QTest::mouseClick(window_->Button(IDC_MACRO), Qt::LeftButton);
    ASSERT_TRUE(editor_->isVisible());
    EXPECT_TRUE(session_->Editor().MacroOnly());
    EXPECT_EQ(session_->Editor().EntryIndex(), 264);
    for (int greyed : { id::kSingleKeyPage, id::kMediaPage, id::kFunctionPage, id::kClear })
        EXPECT_FALSE(editor_->Button(greyed)->isEnabled()) << greyed;
    EXPECT_TRUE(editor_->Button(id::kMacroPage)->isSelected());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(editor_->Control(id::kHeading))->text().toStdString(),
        texts_->GetText(settings::textkey::MACRO_EDIT_TISHI, 0));
    const QRect screen = editor_->screen()->availableGeometry();
    EXPECT_EQ(editor_->pos(),
        screen.topLeft()
            + QPoint((screen.width() - editor_->width()) / 2, (screen.height() - editor_->height()) / 2));
    Click(id::kCancel);

    // The next opening from a key has every page again.
    ClickKey(kG1);
    EXPECT_TRUE(editor_->Button(id::kMediaPage)->isEnabled());
    EXPECT_EQ(qobject_cast<QLabel*>(editor_->Control(id::kHeading))->text().toStdString(),
        texts_->GetText(settings::textkey::KEY_SETTING_TISHI, 0));
}

TEST_F(KeyEditorDialog, TheEditorNamesTheKeyItEdits)
{
    ClickKey(kKeyA);
    const std::string named = "A: " + texts_->GetText(settings::textkey::KEY_SETTING_TISHI, 0);
    EXPECT_EQ(qobject_cast<QLabel*>(editor_->Control(id::kHeading))->text().toStdString(), named);
    EXPECT_EQ(editor_->windowTitle().toStdString(), named);
    Click(id::kCancel);
}

TEST_F(KeyEditorDialog, TheMacroPageShowsTheAssignedMacro)
{
    {
        profiles::ConfigImage& image = session_->Context().Image();
        std::lock_guard lock(image.CfgLock);
        macros::MacroRecord first, second;
        first.id = 4;
        first.name = u"Greeting";
        second.id = 9;
        second.name = u"Salute";
        second.events = { { 30, 0x01E, macros::kActionPress }, { 0, 0x01E, macros::kActionRelease } };
        image.macros = { first, second };
        image.SetEntry(keyboard_->ActiveProfile(), kIndexA, { keys::KIND_MACRO, 7, 9, 0, 0 });
    }
    ClickKey(kKeyA);
    EXPECT_TRUE(editor_->Button(id::kMacroPage)->isSelected());
    auto* list = qobject_cast<QComboBox*>(editor_->Control(id::kMacroList));
    EXPECT_EQ(list->currentText(), "Salute");
    // The repeat count shown (and stored) is the macro's own.
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor_->Control(id::kRepeatCount))->text(), "1");
    EXPECT_EQ(qobject_cast<QTreeWidget*>(editor_->Control(id::kActionList))->topLevelItemCount(), 2);
    EXPECT_TRUE(editor_->Button(id::kMacroRecord)->isEnabled());
    Click(id::kOk);
    EXPECT_EQ(Entry(kIndexA), (keys::KeyEntry { keys::KIND_MACRO, 1, 9, 0, 0 }));
}

TEST_F(KeyEditorDialog, TheKeyboardsRemovalAndTheExitCloseTheEditor)
{
    ClickKey(kKeyA);
    Tap(kEvB);
    window_->SendMessage(WM_KEYBOARD_REMOVED, 0);
    EXPECT_FALSE(editor_->isVisible());
    EXPECT_FALSE(session_->Editor().IsOpen());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    EXPECT_EQ(Entry(kIndexA), keys::KeyEntry {});

    ClickKey(kG1);
    ASSERT_TRUE(editor_->isVisible());
    window_->OnCommand(IDC_CLOSE);
    EXPECT_FALSE(editor_->isVisible());
    EXPECT_FALSE(session_->Editor().IsOpen());
}

TEST_F(KeyEditorDialog, TheOnScreenKeyboardButtonStartsTheSetProgramOrSaysNoneIsInstalled)
{
    const QString program = folder_.filePath("osk");
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    store_->WriteProfileString(settings::kProfilesSection, "OnScreenKeyboard", program.toStdString());
    ClickKey(kKeyA);
    CPngButton* osk = editor_->Button(id::kOnScreenKeyboard);
    EXPECT_TRUE(osk->isEnabled());
    EXPECT_EQ(osk->toolTipText().toStdString(), texts_->GetText(settings::textkey::COMPOSITE_PROMPT_OSK, 0));
    Click(id::kOnScreenKeyboard);
    ASSERT_EQ(prompts_->started.size(), 1u);
    EXPECT_EQ(prompts_->started[0].file, program.toStdString());
    EXPECT_TRUE(prompts_->started[0].arguments.empty());
    Click(id::kCancel);

    store_->WriteProfileString(settings::kProfilesSection, "OnScreenKeyboard", "/nonexistent/osk");
    ClickKey(kKeyA);
    EXPECT_FALSE(osk->isEnabled());
    EXPECT_EQ(
        osk->toolTipText().toStdString(), texts_->GetText(settings::textkey::COMPOSITE_PROMPT_NO_OSK, 0));
}

TEST_F(KeyEditorDialog, ALanguageChangeSetsTheTextsAgain)
{
    ClickKey(kKeyA);
    EXPECT_EQ(editor_->Button(id::kSingleKeyPage)->text().toStdString(),
        texts_->GetText(settings::textkey::SINGLE_KEY, 0));
    // Texts of another program folder stand in for another language.
    const std::filesystem::path other = folder_.path().toStdString() + "/other";
    std::filesystem::create_directories(other);
    std::ofstream(other / "Lang0409.ini") << "[TEXT]\nSINGLE_KEY=Taste\nIDS_KEYBOARD_B=Be\n";
    *texts_ = settings::Texts(other);
    Tap(kEvB);
    window_->SendMessage(WM_LANGUAGE_CHANGED, kTagLang, 0);
    EXPECT_EQ(editor_->Button(id::kSingleKeyPage)->text(), "Taste");
    EXPECT_EQ(KeyNameShown(), "Be");
}

TEST_F(KeyEditorDialog, TheMacroButtonChangesG9OnlyForAMacroPickedForIt)
{
    constexpr keys::KeyIndex kG9 = 264;
    {
        profiles::ConfigImage& image = session_->Context().Image();
        std::lock_guard lock(image.CfgLock);
        macros::MacroRecord first, second;
        first.id = 4;
        first.name = u"Greeting";
        second.id = 9;
        second.name = u"Salute";
        image.macros = { first, second };
    }
    const keys::KeyEntry untouched = Entry(kG9);
    ASSERT_NE(untouched.kind, keys::KIND_MACRO);

    // Looking and adding a macro keep G9 as it was; the added macro still reaches the keyboard.
    QTest::mouseClick(window_->Button(IDC_MACRO), Qt::LeftButton);
    auto* note = qobject_cast<QLabel*>(editor_->Control(id::kMacroKeyNote));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(editor_));
    EXPECT_EQ(note->text().toStdString(), texts_->GetText(settings::textkey::MACRO_G9_NOTE, 0));
    Click(id::kMacroAdd);
    Click(id::kOk);
    EXPECT_EQ(Entry(kG9), untouched);
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);
    EXPECT_EQ(KeyboardTable()[std::size_t(kG9)].kind, keys::KIND_DEFAULT);
    EXPECT_EQ(macros::DecodeMacroArea(keyboard_->MacroArea(), u"Macro ").macros.size(), 3u);

    // Only looking leaves nothing to apply.
    QTest::mouseClick(window_->Button(IDC_MACRO), Qt::LeftButton);
    Click(id::kOk);
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());

    // A macro picked in the list goes to G9, and from then on G9 follows the list.
    QTest::mouseClick(window_->Button(IDC_MACRO), Qt::LeftButton);
    PickMacro(1);
    EXPECT_TRUE(ApplyEnabled());
    Click(id::kOk);
    EXPECT_EQ(Entry(kG9).kind, keys::KIND_MACRO);
    EXPECT_EQ(Entry(kG9).value, 9);
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);
    EXPECT_EQ(KeyboardTable()[std::size_t(kG9)].kind, keys::KIND_MACRO);

    // The note belongs to the macro button's editor only.
    ClickKey(kG1);
    Click(id::kMacroPage);
    EXPECT_FALSE(note->isVisibleTo(editor_));
    Click(id::kCancel);
}

TEST_F(KeyEditorDialog, G6ToG9AreNotOfferedInTheKeyboardView)
{
    for (std::size_t j = 0; j < keys::MacroKeyList.size(); ++j)
        EXPECT_EQ(window_->Button(keys::MacroKeyList[j])->isEnabled(), j < 5) << "G" << j + 1;
    ClickKey(keys::MacroKeyList[8]);
    EXPECT_FALSE(editor_->isVisible());
    ClickKey(kG1);
    EXPECT_TRUE(editor_->isVisible());
    Click(id::kCancel);
}

} // namespace
} // namespace vexlo::ui::test
