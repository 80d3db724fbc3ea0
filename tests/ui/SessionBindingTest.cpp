// SPDX-License-Identifier: GPL-3.0-or-later

#include "BoundWindow.h"

#include "device/PresenceSink.h"
#include "keys/KeyTables.h"
#include "settings/TextFormat.h"
#include "ui/widgets/ColourButton.h"
#include "ui/widgets/ImageSlider.h"

#include "ui/tray/CAboutDlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <fstream>

namespace vexlo::ui {
namespace {

// Drives the main window bound to a session and a simulated keyboard, and checks the binding in
// both directions. Input enters at a control, a command, a timer handler or the session itself;
// results are read from the keyboard's memory, the session or the controls. Keyboard setup such as
// the mode list, and the choice of scripted prompts, come before Attach, and PanelOn comes after
// it. Prompts are answered from queues filled beforehand, or are real modal boxes closed by a
// callback that is armed before the call that opens them.
TEST_F(BoundWindow, ProfileButtonsSwitchTheKeyboardAndShowThePressedOne)
{
    // Profiles count from 0 here, so 2 is the third button. It is set before Attach, which must
    // pick it up from the keyboard.
    keyboard_->SetActiveProfile(2);
    Attach();
    EXPECT_TRUE(window_->Button(IDC_PROFILE1 + 2)->isSelected());
    QTest::mouseClick(window_->Button(IDC_PROFILE1 + 1), Qt::LeftButton);
    EXPECT_EQ(keyboard_->ActiveProfile(), 1);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(window_->Button(IDC_PROFILE1 + n)->isSelected(), n == 1) << n;

    // A switch made on the keyboard shows after its timer.
    keyboard_->PressProfileKey();
    // The key moved the keyboard from profile 1 on to 2. The test calls the timer handler itself
    // instead of waiting for the timer to fire.
    window_->OnKeyboardTimer(device::kTimerProfileChanged);
    EXPECT_TRUE(window_->Button(IDC_PROFILE1 + 2)->isSelected());
    EXPECT_FALSE(window_->Button(IDC_PROFILE1 + 1)->isSelected());
}

TEST_F(BoundWindow, ApplyFollowsPendingChangesAndUploadsTheKeyMap)
{
    Attach();
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
    const int profile = keyboard_->ActiveProfile();
    keys::KeyEntry disabled;
    disabled.kind = keys::KIND_DISABLED;
    // This stages the edit in the session. The keyboard's map is copied after it and must differ
    // only once Apply is clicked, which shows that Apply does the upload.
    session_->Transfer().StoreAssignment(profile, keys::KeyIndexOf(keys::MainKeyList[0].code), disabled);
    window_->RefreshFromSession();
    EXPECT_TRUE(window_->Button(IDC_APPLY)->isEnabled());

    const std::vector<uint8_t> before = keyboard_->Keymap(profile);
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
    EXPECT_FALSE(session_->Context().PendingChanges());
    EXPECT_NE(keyboard_->Keymap(profile), before);
    EXPECT_FALSE(Visible("CONTROL_JDTStatic")); // the progress indicator is gone again

    // OK applies, then hides the window.
    window_->show();
    // A second key is used, because disabling the first one again would leave the map as Apply has
    // just written it.
    session_->Transfer().StoreAssignment(profile, keys::KeyIndexOf(keys::MainKeyList[1].code), disabled);
    const std::vector<uint8_t> applied = keyboard_->Keymap(profile);
    QTest::mouseClick(window_->Button(IDC_OK), Qt::LeftButton);
    EXPECT_FALSE(session_->Context().PendingChanges());
    EXPECT_NE(keyboard_->Keymap(profile), applied);
    EXPECT_FALSE(window_->isVisible());
}

TEST_F(BoundWindow, KeyClickInUserModePaintsTheKeyOnTheKeyboard)
{
    const uint8_t modes[] = { 1, 20 };
    keyboard_->SetModeList(modes);
    Attach();
    PanelOn();
    auto* list = qobject_cast<QComboBox*>(window_->Control("CONTROL_XGcombox"));
    // Emitted by hand, since QComboBox sends activated() for a user's choice and not for
    // setCurrentIndex(). Position 1 in the list { 1, 20 } is mode 20, the one that shows the
    // user-mode controls.
    emit list->activated(1);
    ASSERT_TRUE(Visible("CONTROL_umCombo"));
    qobject_cast<ColourButton*>(window_->Control("CONTROL_USERysButton"))->Choose(QColor(0x12, 0x34, 0x56));

    const int controlId = keys::MainKeyList[0].controlId;
    const session::KeyButtonView* view = session_->Keys().Button(controlId);
    ASSERT_NE(view, nullptr);
    const int profile = session_->Context().ShownProfile();
    QTest::mouseClick(window_->Button(controlId), Qt::LeftButton);
    const std::vector<uint8_t> colours = keyboard_->KeyColours(profile);
    // The colours are stored as three bytes for each slot, red first: slot 5 would be bytes 15 to
    // 17. The next check keeps the read inside the buffer.
    const size_t at = size_t(view->colourSlot) * 3;
    ASSERT_LT(at + 2, colours.size());
    EXPECT_EQ(std::vector<uint8_t>(colours.begin() + long(at), colours.begin() + long(at) + 3),
        (std::vector<uint8_t> { 0x12, 0x34, 0x56 }));
    // The button's blend stops at 100, so a session value of 180 would show as 100.
    EXPECT_EQ(window_->Button(controlId)->overlayBlend(), std::min(view->overlayBlend, 100));
}

// A box changes a text only if it is a number above 255, and then shows 255. "0256" is capped
// while "000255" stays as typed, zeros included. The twenty nines are too large for a 64-bit
// integer and must still be capped, but a long row of zeros ending in 9 is only 9 and stays, so
// length alone decides nothing. Empty and non-numeric texts are left alone. No keyboard is
// attached, as the rule belongs to the box.
TEST_F(BoundWindow, NumberBoxesCapAt255AndLeaveOtherTextsAlone)
{
    auto* box = qobject_cast<QLineEdit*>(window_->Control("COLOR_R"));
    ASSERT_NE(box, nullptr);
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = { { "200", "200" }, { "256", "255" }, { "99999999999999999999", "255" }, { "", "" },
        { "x1", "x1" }, { "0001", "0001" }, { "000255", "000255" }, { "0256", "255" },
        { "0000000000000000000000009", "0000000000000000000000009" } };
    for (const auto& c : cases) {
        box->setText(c.typed);
        EXPECT_EQ(box->text(), c.shown) << c.typed;
    }
}

TEST_F(BoundWindow, ReportRateButtonWritesAndStaysPressed)
{
    Attach();
    QTest::mouseClick(window_->Button(1169), Qt::LeftButton);
    // Read from the active profile's record on the keyboard: the click writes the rate at once,
    // with no Apply in between.
    EXPECT_EQ(keyboard_->LightingRecord(keyboard_->ActiveProfile())[lighting::RecordOffset::ReportRate], 2);
    EXPECT_TRUE(window_->Button(1169)->isSelected());
    EXPECT_FALSE(window_->Button(IDC_REPORT1)->isSelected());
}

TEST_F(BoundWindow, LightingPanelShowsTheModesControlsAndWritesTheChosenMode)
{
    const uint8_t modes[] = { 3, 7, 20 };
    keyboard_->SetModeList(modes);
    Attach();
    PanelOn();
    auto* list = qobject_cast<QComboBox*>(window_->Control("CONTROL_XGcombox"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);

    emit list->activated(1); // Breath: colour group, no direction
    const int profile = keyboard_->ActiveProfile();
    // The keyboard stores the mode's number, not its place in the list: position 1 of { 3, 7, 20 }
    // gives 7.
    EXPECT_EQ(keyboard_->LightingRecord(profile)[lighting::RecordOffset::Mode], 7);
    EXPECT_EQ(list->currentIndex(), 1);
    const session::LightingControlsVisible& v = session_->Lighting().View().visible;
    EXPECT_EQ(Visible("CONTROL_LightSlider"), v.brightness);
    EXPECT_EQ(Visible("CONTROL_SpeedSlider"), v.speed);
    EXPECT_EQ(Visible("CONTROL_FYYSButton"), v.colourGroupA);
    EXPECT_EQ(Visible("CONTROL_HXysButton"), v.colourGroupB);
    EXPECT_EQ(Visible("CONTROL_HONGPIC"), v.fourColour);
    EXPECT_EQ(Visible("CONTROL_umCombo"), v.userMode);
    // The checks above compare the controls with the session's flags and would also agree if
    // everything were hidden. This one demands a colour group, which the colour step below needs.
    EXPECT_TRUE(v.colourGroupA || v.colourGroupB);

    // The brightness slider writes its position; a colour chosen on the button is written.
    auto* slider = qobject_cast<ImageSlider*>(window_->Control("CONTROL_LightSlider"));
    ASSERT_NE(slider, nullptr);
    // The signal stands in for a drag. Position 2 becomes brightness 2 unchanged, both in the
    // session and in the keyboard's record.
    emit slider->sliderPosition(1178, 2);
    EXPECT_EQ(session_->Lighting().State().brightness, 2);
    EXPECT_EQ(keyboard_->LightingRecord(profile)[lighting::RecordOffset::Brightness], 2);
    // Takes the button of whichever colour group the mode shows, so the test does not depend on
    // which of the two it uses.
    const char* colourKey = v.colourGroupA ? "CONTROL_FYYSButton" : "CONTROL_HXysButton";
    auto* colour = qobject_cast<ColourButton*>(window_->Control(colourKey));
    ASSERT_NE(colour, nullptr);
    colour->Choose(QColor(10, 20, 30));
    EXPECT_EQ(session_->Lighting().State().colour, lighting::MakeColour(10, 20, 30));

    // Switching the panel off hides all but its switch and label.
    QTest::mouseClick(window_->Control("CONTROL_DengStaPic"), Qt::LeftButton);
    EXPECT_FALSE(Visible("CONTROL_XGcombox"));
    EXPECT_FALSE(Visible("CONTROL_LightSlider"));
    EXPECT_TRUE(Visible("CONTROL_DengStaPic"));
}

TEST_F(BoundWindow, DirectionPicturesShowOneLayoutAndWriteTheDirection)
{
    Attach();
    PanelOn();
    auto* list = qobject_cast<QComboBox*>(window_->Control("CONTROL_XGcombox"));
    // The first mode that has a direction.
    int position = -1;
    // Selecting a mode is the way to learn whether it has a direction. The loop stops at the first
    // that does and leaves it selected, which the rest of the test relies on.
    for (int i = 0; i < list->count() && position < 0; ++i) {
        emit list->activated(i);
        if (session_->Lighting().View().visible.direction)
            position = i;
    }
    ASSERT_GE(position, 0);
    // The suffix names the direction layout in use: "" for the first, "2" or "3" for the others.
    // It is appended to the control names, so "2" gives CONTROL_BLFXLStaPic2.
    const std::string suffix = session_->Lighting().View().directionLayoutSuffix;
    int shown = 0;
    for (const char* s : { "", "2", "3" }) {
        // isVisibleTo() tells whether the picture would show if the window did. isVisible() would
        // be false for all of them while the window is hidden.
        const bool on = window_->Control(QString("CONTROL_BLFXLStaPic") + s)->isVisibleTo(window_.get());
        EXPECT_EQ(on, suffix == s) << s;
        shown += on;
    }
    EXPECT_EQ(shown, 1);
    const QString key = QString("CONTROL_BLFXRStaPic") + QString::fromStdString(suffix);
    // Every layout's pictures have the size of the first layout's.
    EXPECT_EQ(window_->Control(key)->size(), window_->Control("CONTROL_BLFXRStaPic")->size());
    EXPECT_GT(window_->Control(key)->width(), 10);
    // The right picture sets backward and the left one forward. Clicking both in turn means that a
    // click without effect cannot pass, whatever the direction was at the start.
    QTest::mouseClick(window_->Control(key), Qt::LeftButton);
    EXPECT_EQ(session_->Lighting().State().direction, lighting::kDirectionBackward);
    QTest::mouseClick(
        window_->Control(QString("CONTROL_BLFXLStaPic") + QString::fromStdString(suffix)), Qt::LeftButton);
    EXPECT_EQ(session_->Lighting().State().direction, lighting::kDirectionForward);
}

TEST_F(BoundWindow, KeyButtonsTakeThePreviewOverlayAndTheAssignmentFace)
{
    Attach();
    PanelOn();
    // Calls the preview's timer handler five times by hand, so the frames do not depend on real
    // time.
    for (int i = 0; i < 5; ++i)
        window_->OnPreviewTimer();
    int compared = 0;
    for (const session::KeyButtonView& k : session_->Keys().All()) {
        CPngButton* b = window_->Button(k.controlId);
        // A key of the session may have no button in this window. The count at the end makes sure
        // that such skips do not empty the test.
        if (!b)
            continue;
        ++compared;
        EXPECT_EQ(b->isSelected(), k.checked) << k.controlId;
        EXPECT_EQ(b->toolTipText().toStdString(), k.toolTip) << k.controlId;
        if (k.overlayOn) {
            EXPECT_EQ(b->overlayBlend(), std::min(k.overlayBlend, 100)) << k.controlId;
        }
    }
    EXPECT_GT(compared, 100);
}

// Covers a backup, a restore, cancelled choices, a backup that cannot be written and a restore the
// keyboard refuses. File names come from the scripted queue, while the questions and messages are
// real boxes.
TEST_F(BoundWindow, BackupAndRestoreCommandsWriteTheChosenFilesAndSayWhatFailed)
{
    Attach();
    const int profile = keyboard_->ActiveProfile();
    const std::vector<uint8_t> factory = keyboard_->Keymap(profile);
    keys::KeyEntry disabled;
    disabled.kind = keys::KIND_DISABLED;
    // Staged but not applied: the backup must take the edit from the session, as the keyboard
    // still holds the factory map.
    session_->Transfer().StoreAssignment(profile, keys::KeyIndexOf(keys::MainKeyList[0].code), disabled);

    const QString file = folder_.filePath("backup.vxl");
    prompts_->fileAnswers.push_back(file.toStdString());
    AnswerNextModal([](QWidget* w) { ClickBoxButton(w, QMessageBox::Ok); }); // where it wrote
    window_->OnCommand(CVexloDlg::ID_MENU_BACKUP);
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(keyboard_->Keymap(profile), factory); // a backup writes nothing to the keyboard
    ASSERT_EQ(prompts_->fileChoices.size(), 1u);
    EXPECT_EQ(prompts_->fileChoices[0].kind, session::FileChoice::Kind::Save);

    prompts_->fileAnswers.push_back(file.toStdString());
    // The second answer is armed inside the first, after Yes is clicked, so that it meets the
    // closing message and not the question itself.
    AnswerNextModal([](QWidget* w) {
        ClickBoxButton(w, QMessageBox::Yes);
        AnswerNextModal([](QWidget* done) { ClickBoxButton(done, QMessageBox::Ok); });
    });
    window_->OnCommand(CVexloDlg::ID_MENU_RESTORE);
    // The backup holds the staged edit, so restoring it moves the keyboard away from the factory
    // map. Apply is disabled because the restore has already been written.
    EXPECT_NE(keyboard_->Keymap(profile), factory);
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());

    // A cancelled choice changes nothing and says nothing.
    const std::vector<uint8_t> restored = keyboard_->Keymap(profile);
    // The queue of file answers is empty by now, which the scripted prompts treat as a cancelled
    // dialog.
    window_->OnCommand(CVexloDlg::ID_MENU_RESTORE);
    window_->OnCommand(CVexloDlg::ID_MENU_BACKUP);
    EXPECT_EQ(keyboard_->Keymap(profile), restored);

    // A backup that cannot be written (a folder stands at the chosen name) is reported.
    QString said;
    auto read = [&said](QWidget* w) {
        said = static_cast<QMessageBox*>(w)->text();
        ClickBoxButton(w, QMessageBox::Ok);
    };
    ASSERT_TRUE(QDir(folder_.path()).mkdir("taken.vxl"));
    prompts_->fileAnswers.push_back(folder_.filePath("taken.vxl").toStdString());
    AnswerNextModal(read);
    window_->OnCommand(CVexloDlg::ID_MENU_BACKUP);
    // The expected text is built in two steps: the path fills the reason, and the reason fills the
    // message about the backup.
    EXPECT_EQ(said.toStdString(),
        settings::FormatWithString(texts_->GetText("FILE_BACKUP_NOT_WRITTEN", 0),
            settings::FormatWithString(texts_->GetText("FILE_ERROR_FOLDER_IN_THE_WAY", 0),
                folder_.filePath("taken.vxl").toStdString())));

    // A restore the keyboard refuses stays pending, and the window says so.
    said.clear();
    // The fault is set before the restore and cleared before Apply. Apply then writes what the
    // refused restore left staged, without asking for the file again.
    keyboard_->FailReplies(1000, 0xFE);
    prompts_->fileAnswers.push_back(file.toStdString());
    AnswerNextModal([read](QWidget* w) {
        ClickBoxButton(w, QMessageBox::Yes);
        AnswerNextModal(read);
    });
    window_->OnCommand(CVexloDlg::ID_MENU_RESTORE);
    EXPECT_EQ(said.toStdString(), texts_->GetText("MAIN_PROMPT_RESTORE_PENDING", 0));
    EXPECT_TRUE(window_->Button(IDC_APPLY)->isEnabled());
    keyboard_->ClearFaults();
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
}

TEST_F(BoundWindow, TheFileQuestionIsAProfileFileDialogThatGivesTheChosenPath)
{
    const QString existing = folder_.filePath("chosen.vxl");
    std::ofstream(existing.toStdString()) << "x";
    session::FileChoice choice;
    choice.kind = session::FileChoice::Kind::Open;
    choice.defaultExtension = "vxl";
    choice.initialName = "*.vxl";
    // Label and pattern alternate between bars, and a double bar ends the list. This string has
    // two pairs, so the dialog must offer two filters, "(*.vxl)" and "(*.*)".
    choice.filter = "(*.vxl)|*.vxl|(*.*)|*.*||";

    // The name is typed into the name box: the dialog takes it whether or not the box has
    // the focus, and it is checked to be taken before the dialog closes.
    QStringList filters;
    QString suffix;
    QStringList startedIn;
    // Builds the callback for one dialog. The name is captured by value because the callback runs
    // after this call has returned; the results go to the locals by reference. filters and suffix
    // hold the latest dialog's values, while startedIn grows by one entry per dialog.
    auto type = [&](const QString& name) {
        return [&, name](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            startedIn << dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(box, nullptr);
            box->setText(name);
            ASSERT_EQ(dialog->selectedFiles(), QStringList { name });
            // The cast is needed because QFileDialog makes done() protected, while it is public in
            // QDialog.
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted); // not accept(): no file-system checks
        };
    };
    // Started elsewhere, the program's dialogs open in the documents or home folder, then
    // where the last file was chosen.
    const QString startFolder = QDir::currentPath();
    ASSERT_TRUE(QDir(folder_.path()).mkpath("started here"));
    ASSERT_TRUE(QDir::setCurrent(folder_.filePath("started here")));
    // Real prompts, made here in place of the fixture's scripted ones, so that ChooseFile opens an
    // actual dialog.
    WindowPrompts dialogs(window_.get(), texts_.get(), [] { return 0; });
    AnswerNextModal(type(existing));
    EXPECT_EQ(dialogs.ChooseFile(choice), std::optional<std::filesystem::path>(existing.toStdString()));
    EXPECT_EQ(filters, (QStringList { "(*.vxl)", "(*.*)" }));
    EXPECT_EQ(suffix, "vxl");

    choice.kind = session::FileChoice::Kind::Save;
    const QString fresh = folder_.filePath("fresh.vxl");
    AnswerNextModal(type(fresh));
    EXPECT_EQ(dialogs.ChooseFile(choice), std::optional<std::filesystem::path>(fresh.toStdString()));

    // A rejected dialog gives no path. This callback records no folder, which is why startedIn has
    // two entries for three dialogs.
    AnswerNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(dialogs.ChooseFile(choice), std::nullopt);
    // The current directory belongs to the whole process, so it is put back before the next
    // ASSERT, which could leave the test early.
    QDir::setCurrent(startFolder);
    ASSERT_EQ(startedIn.size(), 2);
    EXPECT_EQ(startedIn[0], QDir(WindowPrompts::StartFolder({})).absolutePath());
    EXPECT_NE(startedIn[0], QDir(folder_.filePath("started here")).absolutePath());
    // Which of the two folders is used depends on the machine, so either is accepted.
    EXPECT_TRUE(startedIn[0] == QDir::homePath()
        || startedIn[0] == QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(startedIn[1], QDir(folder_.path()).absolutePath());
}

TEST_F(BoundWindow, KeyboardSideChangesAndRemovalReachTheSession)
{
    Attach();
    keyboard_->PressLightingKey();
    const int brightness
        = keyboard_->LightingRecord(keyboard_->ActiveProfile())[lighting::RecordOffset::Brightness];
    window_->OnKeyboardTimer(device::kTimerLightingChanged);
    auto* slider = qobject_cast<ImageSlider*>(window_->Control("CONTROL_LightSlider"));
    ASSERT_NE(slider, nullptr);
    // The slider's highest position is 5, so a larger brightness in the record shows as 5.
    EXPECT_EQ(slider->position(), std::min(brightness, 5));

    // The About box is opened so that the removal has something to close. Afterwards it may be
    // gone or merely hidden.
    window_->OnCommand(ID_TRAY_ABOUT);
    ASSERT_NE(window_->aboutBox(), nullptr);
    window_->SendMessage(WM_KEYBOARD_REMOVED, 0);
    EXPECT_FALSE(window_->keyboardPresent());
    EXPECT_TRUE(window_->aboutBox() == nullptr || !window_->aboutBox()->isVisible());
}

TEST_F(BoundWindow, MessagesFillTheirArgumentLikeEveryTextAndShowItAsPlainText)
{
    QTemporaryDir language;
    ASSERT_TRUE(language.isValid());
    // The texts are made for this test. "%%" must come out as one percent sign, and "%-12s" pads
    // on the right to 12 characters: "<b>x</b>" has 8, so four blanks follow it before the
    // bracket.
    std::ofstream(language.filePath("Lang0409.ini").toStdString())
        << "[TEXT]\nMAIN_CAPTION=Vexlo\nPROFILE_FORMAT_ERROR=100%% sure: [%-12s]\n"
           "MAIN_PROMPT_DEFAULT=<b>Reset</b>?\n";
    *texts_ = settings::Texts(language.path().toStdString());
    struct Shown {
        QString text;
        Qt::TextFormat format = Qt::AutoText;
    };
    auto read = [](Shown* shown) {
        return [shown](QWidget* w) {
            // This is the object name Qt gives the text label of a QMessageBox. Reading the label
            // itself shows the text format that is really in use.
            auto* label = w->findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(label, nullptr);
            *shown = { label->text(), label->textFormat() };
            static_cast<QDialog*>(w)->reject();
        };
    };
    Shown message, question;
    AnswerNextModal(read(&message));
    window_->Prompts().ShowMessage("PROFILE_FORMAT_ERROR", "<b>x</b>");
    EXPECT_EQ(message.text.toStdString(), "100% sure: [<b>x</b>    ]");
    // Plain text keeps the tags visible as typed. With AutoText, Qt could take them for markup and
    // show a bold x.
    EXPECT_EQ(message.format, Qt::PlainText);
    AnswerNextModal(read(&question));
    window_->Prompts().AskYesNo("MAIN_PROMPT_DEFAULT");
    EXPECT_EQ(question.text.toStdString(), "<b>Reset</b>?");
    EXPECT_EQ(question.format, Qt::PlainText);
}

TEST_F(BoundWindow, YesNoQuestionDefaultsToNo)
{
    // AskYesNo blocks until it is answered, so the key press is queued first and runs in the box's
    // own event loop. Return presses the default button, and false means that this was No.
    QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_FALSE(window_->Prompts().AskYesNo("MAIN_APPLY_PROMPT"));
}

TEST_F(BoundWindow, ChangesMadeOutsideTheControlsShowWithoutARefresh)
{
    ScriptedWindowPrompts& prompts = UseScriptedPrompts();
    Attach();
    ASSERT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
    keys::KeyEntry disabled;
    disabled.kind = keys::KIND_DISABLED;
    // Unlike the Apply test, this one never calls RefreshFromSession: the window has to notice the
    // staged edit by itself.
    session_->Transfer().StoreAssignment(
        keyboard_->ActiveProfile(), keys::KeyIndexOf(keys::MainKeyList[0].code), disabled);
    EXPECT_TRUE(window_->Button(IDC_APPLY)->isEnabled());

    session_->Switching().SelectProfile(2); // answered No: the edit is dropped
    EXPECT_EQ(prompts.asked.back(), "PROFILE_SELECT_PROMPT");
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
    // Called on the session with no click, so the pressed button shows that the window follows the
    // session. Rate 3 belongs to entry 3 of kReportRateButtons.
    session_->Lighting().OnReportRateButton(3);
    EXPECT_TRUE(window_->Button(kReportRateButtons[3])->isSelected());
}

TEST_F(BoundWindow, ScriptedPromptsAnswerResetAndRestoreWhileTheWindowShowsProgress)
{
    ScriptedWindowPrompts& prompts = UseScriptedPrompts();
    Attach();
    const int profile = keyboard_->ActiveProfile();
    const std::vector<uint8_t> factory = keyboard_->Keymap(profile);
    keys::KeyEntry disabled;
    disabled.kind = keys::KIND_DISABLED;
    // The edit is staged before the backup, so the file carries it. After the reset, the restore
    // below can then bring it back.
    session_->Transfer().StoreAssignment(profile, keys::KeyIndexOf(keys::MainKeyList[0].code), disabled);
    const QString file = folder_.filePath("backup.vxl");
    prompts.fileAnswers.push_back(std::filesystem::path(file.toStdString()));
    window_->OnCommand(CVexloDlg::ID_MENU_BACKUP);
    ASSERT_TRUE(QFileInfo::exists(file));

    // Reset asks first; No keeps the edit.
    QTest::mouseClick(window_->Button(IDC_DEFAULT), Qt::LeftButton);
    EXPECT_EQ(prompts.asked.back(), "MAIN_PROMPT_DEFAULT");
    EXPECT_TRUE(window_->Button(IDC_APPLY)->isEnabled());
    prompts.yesNoAnswers.push_back(true);
    // This click uses up the queued Yes; the earlier one found the queue empty, which counts as
    // No. The reset drops the staged edit and leaves the factory map on the keyboard.
    QTest::mouseClick(window_->Button(IDC_DEFAULT), Qt::LeftButton);
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
    EXPECT_EQ(keyboard_->Keymap(profile), factory);
    EXPECT_FALSE(Visible("CONTROL_JDTStatic"));

    prompts.fileAnswers.push_back(std::filesystem::path(file.toStdString()));
    prompts.yesNoAnswers.push_back(true); // replace all three profiles
    window_->OnCommand(CVexloDlg::ID_MENU_RESTORE);
    EXPECT_NE(keyboard_->Keymap(profile), factory);
    // The restored assignment must show on the window too: the disabled key's button is drawn as
    // selected.
    EXPECT_TRUE(window_->Button(keys::MainKeyList[0].controlId)->isSelected());
}

} // namespace
} // namespace vexlo::ui
