// SPDX-License-Identifier: GPL-3.0-or-later

#include "BoundWindow.h"
#include "KeyEditorDialog.h"
#include "KeyboardAfterExit.h"

#include "device/PresenceSink.h"
#include "keys/KeyTables.h"
#include "profiles/ProfileFile.h"
#include "session/ProfileFileChoice.h"
#include "ui/common/OpenDialogs.h"
#include "ui/mainwindow/ProfileManagerView.h"
#include "ui/profiles/CVexlo_DlgProfile.h"
#include "ui/skin/CPngButton.h"
#include "ui/tray/CAboutDlg.h"
#include "ui/tray/CTrayIcon.h"
#include "ui/widgets/ReportList.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QMenu>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

namespace vexlo::ui {
namespace {

using Dlg = CVexlo_DlgProfile;

class ProfileManagerWindow : public BoundWindow {
protected:
    void SetUp() override
    {
        BoundWindow::SetUp();
        scripted_ = &UseScriptedPrompts();
    }

    Dlg& Dialog() { return window_->profileManager().Dialog(); }
    ReportList& List() { return *Dialog().List(); }
    QMenu& Menu() { return window_->profileManager().Menu(); }
    session::ProfileManager& Manager() { return session_->Profiles(); }
    void Click(int id) { Dialog().Button(id)->click(); }
    void OpenManager()
    {
        window_->OnCommand(IDC_PROFILES);
        ASSERT_TRUE(Dialog().isVisible());
    }
    std::string Stored(const std::string& name) const
    {
        return store_->GetProfileString(settings::kProfilesSection, name, "<none>");
    }
    std::string CacheFile() const { return folder_.filePath("data/$Profile0.vxl").toStdString(); }
    // The menu action of a command.
    QAction* MenuAction(int command)
    {
        for (QAction* action : Menu().actions())
            if (action->data().toInt() == command && !action->isSeparator())
                return action;
        ADD_FAILURE() << "no menu item " << command;
        return nullptr;
    }
    // The keyboard, the profile buttons, the menu's check mark and (when open) the manager's
    // checked row all show `profile`.
    void ExpectInStep(int profile, const char* after)
    {
        SCOPED_TRACE(after);
        EXPECT_EQ(keyboard_->ActiveProfile(), profile);
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(window_->Button(IDC_PROFILE1 + n)->isSelected(), n == profile) << "button " << n;
            EXPECT_EQ(MenuAction(session::kProfileMenuProfileCommand + n)->isChecked(), n == profile)
                << "menu item " << n;
        }
        if (Dialog().isVisible()) {
            EXPECT_EQ(List().CheckedRow(), profile);
            EXPECT_FALSE(Dialog().Button(Dlg::IDC_APPLY)->isEnabled());
        }
    }

    ScriptedWindowPrompts* scripted_ = nullptr;
};

TEST_F(ProfileManagerWindow, ItsButtonOpensItModallyWithTheKeyboardsProfilesInAFixedReportList)
{
    CPngButton* button = window_->Button(IDC_PROFILES);
    EXPECT_EQ(button->text(), "Keyboard profile"); // no profile known yet
    EXPECT_EQ(button->toolTipText(), "Active profile: Keyboard profile");
    keyboard_->SetActiveProfile(2);
    Attach();
    EXPECT_EQ(button->text(), "Profile 3");
    EXPECT_EQ(button->toolTipText(), "Active profile: Profile 3");

    OpenManager();
    EXPECT_EQ(Dialog().windowModality(), Qt::WindowModal);
    EXPECT_EQ(Dialog().parentWidget(), window_.get());
    EXPECT_TRUE(Manager().IsOpen());
    EXPECT_EQ(Dialog().size(), Dialog().background().size());
    EXPECT_EQ(List().geometry(), QRect(16, 60, 428, 256));

    ASSERT_EQ(List().columnCount(), 3);
    const QString titles[] = { "Active", "Name", "Folder" };
    const int widths[] = { 60, 120, 230 };
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(List().horizontalHeaderItem(c)->text(), titles[c]);
        EXPECT_EQ(List().columnWidth(c), widths[c]);
    }
    EXPECT_FALSE(List().horizontalHeader()->sectionsClickable());
    EXPECT_TRUE(List().showGrid());
    EXPECT_EQ(List().selectionBehavior(), QAbstractItemView::SelectRows);

    ASSERT_EQ(List().rowCount(), 3);
    const QString folder = folder_.filePath("data") + "/";
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(List().item(r, 0)->text(), QString());
        EXPECT_EQ(List().item(r, 1)->text(), QString("Profile %1").arg(r + 1));
        EXPECT_EQ(List().item(r, 2)->text(), folder);
    }
    EXPECT_EQ(List().CheckedRow(), 2);
    EXPECT_FALSE(Dialog().Button(Dlg::IDC_APPLY)->isEnabled());

    // Checking a row unchecks the others and enables Apply.
    List().SetChecked(0, true);
    EXPECT_FALSE(List().IsChecked(2));
    EXPECT_TRUE(Dialog().Button(Dlg::IDC_APPLY)->isEnabled());

    // A second press while it shows opens nothing more.
    window_->OnCommand(IDC_PROFILES);
    EXPECT_TRUE(List().IsChecked(0));
}

TEST_F(ProfileManagerWindow, AddTwoDeleteOneApplyThenLoadAndOk)
{
    Attach();
    ASSERT_EQ(keyboard_->ActiveProfile(), 0);
    OpenManager();
    const std::string first = folder_.filePath("first.vxl").toStdString();
    const std::string second = folder_.filePath("second.vxl").toStdString();
    scripted_->fileAnswers = { first, second };
    Click(Dlg::IDC_ADD);
    Click(Dlg::IDC_ADD);
    ASSERT_EQ(List().rowCount(), 5);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(first)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(second)));
    const session::FileChoice& save = scripted_->fileChoices.at(0);
    EXPECT_EQ(save.kind, session::FileChoice::Kind::Save);
    EXPECT_TRUE(save.overwritePrompt);
    EXPECT_EQ(save.initialName, folder_.filePath("data/New profile.vxl").toStdString());
    EXPECT_EQ(save.defaultExtension, "vxl");
    EXPECT_EQ(List().item(3, 1)->text(), "first");
    EXPECT_EQ(List().item(4, 2)->text(), folder_.path() + "/");
    EXPECT_TRUE(Dialog().Button(Dlg::IDC_APPLY)->isEnabled());

    List().SelectRow(3);
    Click(Dlg::IDC_DELETE);
    ASSERT_EQ(List().rowCount(), 4);
    EXPECT_EQ(List().item(3, 1)->text(), "second");
    Click(Dlg::IDC_DELETE); // nothing selected any more: nothing deleted
    EXPECT_EQ(List().rowCount(), 4);

    List().SetChecked(1, true);
    Click(Dlg::IDC_APPLY);
    EXPECT_EQ(Stored("PROFILE00"), "4");
    for (const char* name : { "PROFILE01", "PROFILE02", "PROFILE03" })
        EXPECT_EQ(Stored(name), CacheFile()) << name;
    EXPECT_EQ(Stored("PROFILE04"), second);
    EXPECT_EQ(Stored("PROFILE05"), "<none>");
    EXPECT_EQ(keyboard_->ActiveProfile(), 1);
    EXPECT_FALSE(Dialog().Button(Dlg::IDC_APPLY)->isEnabled());
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_TRUE(window_->Button(IDC_PROFILE1 + 1)->isSelected());

    // Load lists any chosen file without reading it. A checked file row is that file loaded
    // into the keyboard: a file that cannot be read says so and changes nothing.
    const std::string missing = folder_.filePath("never written.vxl").toStdString();
    scripted_->fileAnswers = { missing };
    Click(Dlg::IDC_LOAD);
    EXPECT_EQ(scripted_->fileChoices.back().kind, session::FileChoice::Kind::Open);
    EXPECT_EQ(scripted_->fileChoices.back().initialName,
        folder_.filePath("data/").toStdString() + session::kProfileFilePattern);
    ASSERT_EQ(List().rowCount(), 5);
    EXPECT_EQ(List().item(4, 1)->text(), "never written");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(missing)));
    List().SetChecked(4, true);
    scripted_->asked.clear();
    scripted_->yesNoAnswers = { true };
    Click(Dlg::IDC_OK);
    EXPECT_EQ(scripted_->asked.front(), "PROFILE_LOAD_FILE_PROMPT");
    EXPECT_EQ(scripted_->asked.back(), "MAIN_PROMPT_INPORT");
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(Manager().IsOpen());
    EXPECT_EQ(Stored("PROFILE00"), "5");
    EXPECT_EQ(Stored("PROFILE05"), missing);
    EXPECT_EQ(keyboard_->ActiveProfile(), 1);
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
}

TEST_F(ProfileManagerWindow, CancelWritesNothingAndTheNextOpeningStartsAfresh)
{
    Attach();
    OpenManager();
    scripted_->fileAnswers = { folder_.filePath("extra.vxl").toStdString() };
    Click(Dlg::IDC_ADD);
    List().SetChecked(2, true);
    Click(Dlg::IDC_CANCEL);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(Manager().IsOpen());
    EXPECT_EQ(Stored("PROFILE00"), "<none>");
    EXPECT_EQ(keyboard_->ActiveProfile(), 0);

    OpenManager();
    EXPECT_EQ(List().rowCount(), 3);
    EXPECT_EQ(List().CheckedRow(), 0);
    EXPECT_FALSE(Dialog().Button(Dlg::IDC_APPLY)->isEnabled());
}

TEST_F(ProfileManagerWindow, F1AsksForHelpEscapeCancelsAndEnterIsOk)
{
    Attach();
    int helpRequests = 0;
    Dialog().SetHelpHandler([&helpRequests] { ++helpRequests; });
    OpenManager();
    QTest::keyClick(&Dialog(), Qt::Key_F1);
    EXPECT_EQ(helpRequests, 1);
    EXPECT_TRUE(Dialog().isVisible());

    // A row checked and not applied: Escape asks first, and No keeps the dialog and the row.
    List().SetChecked(1, true);
    int answered = 0;
    AnswerNextModal([](QWidget* box) { ClickBoxButton(box, QMessageBox::No); }, &answered);
    QTest::keyClick(&Dialog(), Qt::Key_Escape);
    EXPECT_EQ(answered, 1);
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(List().CheckedRow(), 1);
    AnswerNextModal([](QWidget* box) { ClickBoxButton(box, QMessageBox::Yes); }, &answered);
    QTest::keyClick(&Dialog(), Qt::Key_Escape);
    EXPECT_EQ(answered, 2);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Stored("PROFILE00"), "<none>");
    // Nothing changed: Escape closes at once.
    OpenManager();
    QTest::keyClick(&Dialog(), Qt::Key_Escape);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(answered, 2);

    OpenManager();
    List().SetChecked(2, true);
    QTest::keyClick(&Dialog(), Qt::Key_Return);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Stored("PROFILE00"), "3");
    EXPECT_EQ(keyboard_->ActiveProfile(), 2);
}

TEST_F(ProfileManagerWindow, RemovalAndExitCloseTheOpenDialogsWithoutApplying)
{
    Attach();
    window_->OnCommand(ID_TRAY_ABOUT);
    OpenManager();
    List().SetChecked(2, true);
    window_->SendMessage(WM_KEYBOARD_REMOVED, 0);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(Manager().IsOpen());
    EXPECT_FALSE(window_->aboutBox()->isVisible());
    EXPECT_EQ(Stored("PROFILE00"), "<none>");
    EXPECT_EQ(keyboard_->ActiveProfile(), 0);

    window_->SendMessage(WM_PROFILE_SYNC, kTagProf);
    window_->OnCommand(ID_TRAY_ABOUT);
    OpenManager();
    List().SetChecked(1, true);
    QSignalSpy exits(window_.get(), &CVexloDlg::exitRequested);
    window_->SendMessage(WM_EXIT_APP, kTagKill);
    EXPECT_EQ(exits.count(), 1);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(Manager().IsOpen());
    EXPECT_EQ(window_->aboutBox(), nullptr);
    EXPECT_EQ(keyboard_->ActiveProfile(), 0);
}

TEST_F(ProfileManagerWindow, ALanguageChangeReachesEveryOpenDialog)
{
    Attach();
    window_->OnCommand(ID_TRAY_ABOUT);
    OpenManager();
    Dialog().Button(Dlg::IDC_OK)->setText("stale");
    Dialog().Button(Dlg::IDC_APPLY)->setText("stale");
    window_->aboutBox()->setWindowTitle("stale");
    window_->SendMessage(WM_LANGUAGE_CHANGED, kTagLang, 0);
    EXPECT_EQ(Dialog().Button(Dlg::IDC_OK)->text(), "OK");
    EXPECT_EQ(Dialog().Button(Dlg::IDC_APPLY)->text(), "Apply");
    EXPECT_NE(window_->aboutBox()->windowTitle(), "stale");
}

TEST_F(ProfileManagerWindow, MenuCommandsSwitchAsSelectProfileDoesAskingFirstWhenEditsArePending)
{
    Attach();
    const QList<QAction*> items = Menu().actions();
    ASSERT_EQ(items.size(), 7) << "five profile items, a separator and the automatic switching rules";
    EXPECT_EQ(items[0]->text(), "Keyboard profile");
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "Profile 1");
    EXPECT_TRUE(items[2]->isChecked());

    const struct {
        int command;
        int profile;
    } switches[] = { { 9003, 2 }, { 9002, 1 }, { 9000, 1 }, { 9001, 0 } };
    for (const auto& s : switches) {
        MenuAction(s.command)->trigger();
        ExpectInStep(s.profile, std::to_string(s.command).c_str());
    }
    EXPECT_TRUE(scripted_->asked.empty());

    // Pending edits: the question first; No drops them, Yes applies them to the profile
    // they were made in; either way the switch follows (9000 switches nothing).
    const auto edit = [this] {
        keys::KeyEntry disabled;
        disabled.kind = keys::KIND_DISABLED;
        session_->Transfer().StoreAssignment(
            keyboard_->ActiveProfile(), keys::KeyIndexOf(keys::MainKeyList[0].code), disabled);
        ASSERT_TRUE(window_->Button(IDC_APPLY)->isEnabled());
    };
    const std::vector<uint8_t> factory = keyboard_->Keymap(0);
    edit();
    scripted_->yesNoAnswers = { false };
    MenuAction(9002)->trigger();
    EXPECT_EQ(scripted_->asked, (std::vector<std::string> { "PROFILE_SELECT_PROMPT" }));
    ExpectInStep(1, "No");
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
    EXPECT_EQ(keyboard_->Keymap(0), factory);

    const std::vector<uint8_t> before = keyboard_->Keymap(1);
    edit();
    scripted_->yesNoAnswers = { true };
    MenuAction(9000)->trigger();
    EXPECT_EQ(scripted_->asked.size(), 2u);
    ExpectInStep(1, "Yes on 9000");
    EXPECT_NE(keyboard_->Keymap(1), before);
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
}

TEST_F(ProfileManagerWindow, TheMenuShowsFromItsCommandTheButtonsRightClickAndTheTray)
{
    Attach();
    window_->OnCommand(ProfileManagerView::IDC_PROFILE_MENU);
    EXPECT_TRUE(Menu().isVisible());
    Menu().hide();

    CPngButton* button = window_->Button(IDC_PROFILES);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(button, &rightClick);
    EXPECT_TRUE(Menu().isVisible());
    Menu().hide();

    // The button's drop-down arrow opens it below the button, the profiles by their names.
    auto* arrow = button->findChild<QToolButton*>("ProfileMenuArrow");
    ASSERT_NE(arrow, nullptr);
    QTest::mouseClick(arrow, Qt::LeftButton);
    ASSERT_TRUE(Menu().isVisible());
    EXPECT_GE(Menu().geometry().top(), button->mapToGlobal(QPoint(0, button->height())).y());
    EXPECT_EQ(MenuAction(session::kProfileMenuProfileCommand)->text(), "Profile 1");
    Menu().hide();

    // Tray menu: Open first and default, then the profiles, automatic switching, the idle and
    // lock lights, the lighting SDK server and the language, then About and Exit.
    ASSERT_NE(window_->tray(), nullptr);
    QMenu* tray = window_->tray()->menu();
    const QList<QAction*> items = tray->actions();
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items.front()->text(), "Open");
    EXPECT_EQ(tray->defaultAction(), items.front());
    EXPECT_EQ(items[1]->menu(), &Menu());
    EXPECT_EQ(items[1]->text(), "Profiles");
    EXPECT_EQ(items[2]->text(), "Automatic profile switching");
    EXPECT_EQ(items[3]->text(), "Lights off when idle");
    EXPECT_EQ(items[4]->text(), "Lights off while locked");
    EXPECT_EQ(items[5]->text(), "Serve lighting programs (OpenRGB SDK)");
    EXPECT_EQ(items[6]->text(), "Language");
    EXPECT_EQ(items[7]->text(), "About");
    EXPECT_EQ(items.back()->text(), "Exit");
}

TEST_F(ProfileManagerWindow, SwitchesFromAnyOfTheFourPlacesKeepTheOtherThreeInStep)
{
    Attach();
    OpenManager();
    List().SetChecked(2, true);
    Click(Dlg::IDC_APPLY);
    ExpectInStep(2, "the manager's Apply");

    MenuAction(9002)->trigger();
    ExpectInStep(1, "the menu");

    window_->Button(IDC_PROFILE1)->click();
    ExpectInStep(0, "a profile button");

    keyboard_->PressProfileKey();
    window_->OnKeyboardTimer(device::kTimerProfileChanged);
    ExpectInStep(1, "the keyboard's profile key");

    EXPECT_TRUE(scripted_->asked.empty());
    Click(Dlg::IDC_CANCEL);
    window_->Button(IDC_PROFILE1 + 2)->click();
    OpenManager();
    ExpectInStep(2, "reopening the manager");
}

// A dialog that records what the list asks of it.
class RecordingDialog : public QObject {
public:
    RecordingDialog(std::string name, std::vector<std::string>& log)
        : name_(std::move(name))
        , log_(log)
    {
    }
    void CloseIfOpen() { log_.push_back("close " + name_); }
    void OnLanguageChanged(int index) { log_.push_back(name_ + " " + std::to_string(index)); }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

TEST(OpenDialogsTest, ClosesInRankOrderAndForgetsDestroyedDialogs)
{
    std::vector<std::string> log;
    OpenDialogs dialogs;
    RecordingDialog editor("editor", log), manager("manager", log);
    auto about = std::make_unique<RecordingDialog>("about", log);
    dialogs.Join(editor, DialogRank::KeyEditor);
    dialogs.Join(*about, DialogRank::About);
    dialogs.Join(manager, DialogRank::ProfileManager);
    dialogs.CloseAll();
    dialogs.ForwardLanguage(1);
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "close about", "close manager", "close editor", "about 1", "manager 1", "editor 1" }));
    log.clear();
    about.reset();
    dialogs.CloseAll();
    EXPECT_EQ(log, (std::vector<std::string> { "close manager", "close editor" }));
}

// The profile manager beside edits staged in the key editor, with the keyboard's memory read
// by vexloctl afterwards.
class ProfileManagerEdits : public test::KeyEditorDialog {
protected:
    Dlg& Dialog() { return window_->profileManager().Dialog(); }
    ReportList& List() { return *Dialog().List(); }
    void OpenManager()
    {
        QTest::mouseClick(window_->Button(IDC_PROFILES), Qt::LeftButton);
        ASSERT_TRUE(Dialog().isVisible());
    }
    void ClickInManager(int id) { QTest::mouseClick(Dialog().Button(id), Qt::LeftButton); }
    // Clicks the check box of a row of the manager's list.
    void CheckRow(int row)
    {
        QTableWidgetItem* item = List().item(row, 0);
        ASSERT_NE(item, nullptr);
        QStyleOptionViewItem option;
        option.initFrom(List().viewport());
        option.rect = List().visualItemRect(item);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box
            = List().style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &List());
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, box.center());
        ASSERT_EQ(List().CheckedRow(), row);
    }
    // Remaps A to B in the key editor of the active profile: an edit staged, not applied.
    void RemapAToB()
    {
        ClickKey(test::kKeyA);
        Tap(test::kEvB);
        Click(test::id::kOk);
        ASSERT_TRUE(window_->Button(IDC_APPLY)->isEnabled());
    }
    // What A does in `profile` (1..3), as vexloctl reads it from the keyboard's memory after
    // the window is gone.
    QString TargetOfAAfterExit(int profile)
    {
        window_->AttachSession(nullptr, nullptr);
        const QString state = folder_.filePath("keyboard.mem");
        EXPECT_TRUE(keyboard_->SaveState(state.toStdString()));
        const QJsonObject keys
            = test::ReadWithVexloctl(state, { "keys", "--profile", QString::number(profile) });
        for (const QJsonValue& key : keys["keys"].toArray())
            if (key["key"].toString() == "A")
                return key["target"].toString();
        return "default";
    }
};

TEST_F(ProfileManagerEdits, OkAndApplyWithNoRowChangedKeepTheEditsStaged)
{
    RemapAToB();
    OpenManager();
    ClickInManager(Dlg::IDC_OK);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_TRUE(prompts_->asked.empty());
    ASSERT_TRUE(window_->Button(IDC_APPLY)->isEnabled());
    EXPECT_EQ(Entry(test::kIndexA).value, 0x030);
    QTest::mouseClick(window_->Button(IDC_APPLY), Qt::LeftButton);
    EXPECT_EQ(TargetOfAAfterExit(1), "key:B");
}

TEST_F(ProfileManagerEdits, ASwitchFromTheManagerAsksWhatBecomesOfStagedEdits)
{
    // Yes applies them to the profile they were made in; No drops them. The switch follows.
    const struct {
        bool yes;
        int from; // 0-based
        int to;
        const char* targetOfA;
    } cases[] = { { true, 0, 1, "key:B" }, { false, 1, 2, "default" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yes ? "Yes" : "No");
        ASSERT_EQ(keyboard_->ActiveProfile(), c.from);
        RemapAToB();
        OpenManager();
        CheckRow(c.to);
        prompts_->asked.clear();
        prompts_->yesNoAnswers = { c.yes };
        ClickInManager(Dlg::IDC_OK);
        EXPECT_EQ(prompts_->asked, std::vector<std::string> { "PROFILE_SELECT_PROMPT" });
        EXPECT_EQ(keyboard_->ActiveProfile(), c.to);
        EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
    }
    EXPECT_EQ(TargetOfAAfterExit(1), "key:B");
    EXPECT_EQ(TargetOfAAfterExit(2), "default");
}

TEST_F(ProfileManagerEdits, ACheckedFileRowLoadsThatFileAfterAsking)
{
    // A profile file in which A plays B in every profile.
    const std::string file = folder_.filePath("a plays b.vxl").toStdString();
    {
        profiles::ConfigImage image;
        {
            std::lock_guard lock(session_->Context().Image().CfgLock);
            image = session_->Context().Image();
        }
        for (int p = 0; p < 3; ++p)
            image.SetEntry(p, test::kIndexA, { keys::KIND_KEY, 0, 0x030, 0, 0 });
        ASSERT_EQ(profiles::SaveProfileFile(image, file), 1);
    }
    OpenManager();
    prompts_->fileAnswers = { file };
    ClickInManager(Dlg::IDC_LOAD);
    CheckRow(3);

    // No: nothing is loaded, written or switched; the row stays checked for another try.
    prompts_->yesNoAnswers = { false };
    ClickInManager(Dlg::IDC_APPLY);
    EXPECT_EQ(prompts_->asked.back(), "PROFILE_LOAD_FILE_PROMPT");
    EXPECT_EQ(keyboard_->ActiveProfile(), 0);
    EXPECT_EQ(Entry(test::kIndexA).kind, keys::KIND_DEFAULT);
    EXPECT_EQ(store_->GetProfileString(settings::kProfilesSection, "PROFILE00", "<none>"), "<none>");
    EXPECT_TRUE(Dialog().Button(Dlg::IDC_APPLY)->isEnabled());

    prompts_->yesNoAnswers = { true };
    ClickInManager(Dlg::IDC_OK);
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(keyboard_->ActiveProfile(), 0);
    EXPECT_EQ(Entry(test::kIndexA).value, 0x030);
    EXPECT_FALSE(window_->Button(IDC_APPLY)->isEnabled());
    for (int profile = 1; profile <= 3; ++profile)
        EXPECT_EQ(TargetOfAAfterExit(profile), "key:B") << profile;
}

} // namespace
} // namespace vexlo::ui
