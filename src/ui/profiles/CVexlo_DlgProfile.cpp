// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/profiles/CVexlo_DlgProfile.h"

#include "session/ProfileManager.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"
#include "ui/common/SessionSignals.h"
#include "ui/common/WindowPrompts.h"
#include "ui/skin/CPngButton.h"
#include "ui/skin/SkinCaptions.h"
#include "ui/skin/SkinReaders.h"
#include "ui/skin/SkinRect.h"
#include "ui/skin/StatePicture.h"
#include "ui/widgets/ReportList.h"

#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>

namespace vexlo::ui {

namespace {

namespace textkey = settings::textkey;

// Shows a list of profiles with six skinned buttons and passes what the user does there to a
// ProfileManager it does not own. Each opening runs OnInitDialog, which places the controls, sets
// the texts, opens the manager and copies its state with Refresh. Checks, selections and button
// clicks go to the manager, and the profilesChanged signal brings changes back through Refresh. OK
// and Cancel call the manager first, if it is open, and then the base class closes the window.
struct ButtonOf {
    int controlId;
    const char* skinKey;
    std::string_view textKey;
};
// The index here is also the button's index in buttons_, whose length of 6 is fixed in the header:
// a seventh row needs both arrays to grow.
constexpr std::array<ButtonOf, 6> kButtons = { {
    { CVexlo_DlgProfile::IDC_OK, "CONTROL_OK", textkey::PROFILE_OK },
    { CVexlo_DlgProfile::IDC_CANCEL, "CONTROL_CANCEL", textkey::PROFILE_CANCLE },
    { CVexlo_DlgProfile::IDC_ADD, "FUNC_ADD", textkey::PROFILE_ADD },
    { CVexlo_DlgProfile::IDC_LOAD, "FUNC_LOAD", textkey::PROFILE_LOAD },
    { CVexlo_DlgProfile::IDC_DELETE, "FUNC_DELETE", textkey::A_DELETE },
    { CVexlo_DlgProfile::IDC_APPLY, "CONTROL2_APPLY", textkey::PROFILE_APPLY },
} };

constexpr const char* kListKey = "PROGRAM_LIST";
constexpr const char* kSection = "BUTTONINFO";
// Normal, hover and pressed; the pressed picture is also the disabled look, the normal one
// the fifth.
constexpr std::array<const char*, 3> kPictureFiles
    = { "Skins/Profile_normal.jpg", "Skins/Profile_over.jpg", "Skins/Profile_down.jpg" };

// Columns: the check mark of the active profile, the profile's name, its file's folder.
constexpr std::array<std::string_view, 3> kColumnTitles
    = { textkey::PROFILE_COLUMN_ACTIVE, textkey::PROFILE_COLUMN_NAME, textkey::PROFILE_COLUMN_FOLDER };
// In the order of kColumnTitles and of the cells Refresh passes to SetRow; together 60 + 120 + 230
// = 410 pixels.
const QList<int> kColumnWidths = { 60, 120, 230 };

constexpr const char* kButtonFace = "DejaVu Sans";
constexpr int kButtonTextSize = 9;
// Text per look: normal, hover, pressed, disabled, fifth.
const std::array<QColor, 5> kButtonTextColours = { QColor(0xe8, 0xeb, 0xf0), QColor(0x3d, 0xa5, 0xff),
    QColor(0x8c, 0xc8, 0xff), QColor(0x6b, 0x72, 0x7e), QColor(0xe8, 0xeb, 0xf0) };

} // namespace

// The base class is initialised before env_, so it still reads the skin paths from env before the
// move empties it.
CVexlo_DlgProfile::CVexlo_DlgProfile(ProfileDialogEnv env, SessionSignals& changes, QWidget* parent)
    : CBaseDialog(kDialogId, parent, env.skinFile, env.skinFolder)
    , env_(std::move(env))
    , list_(new ReportList(this))
{
    setObjectName("ProfileManager");
    SetHelpHandler(env_.openHelp);
    list_->SetColumns(QStringList(kColumnTitles.size(), QString()), kColumnWidths);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setShowGrid(true);
    list_->SetSingleCheck(true);
    list_->horizontalHeader()->setSectionsClickable(false);
    // Filling the list in Refresh can raise this signal too; refreshing_ keeps that from being
    // written back to the manager as a user's choice. Taking a check mark away sends row -1.
    connect(list_, &ReportList::checkChanged, this, [this](int row, bool checked) {
        if (!refreshing_ && manager_)
            manager_->CheckRow(checked ? row : -1);
    });
    connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!refreshing_ && manager_)
            manager_->SelectRow(list_->SelectedRow());
    });
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        auto* button = new CPngButton(this, kButtons[i].controlId);
        if (!kButtons[i].textKey.empty())
            button->SetText(true, kButtonTextSize, kButtonFace, kButtonTextColours, Qt::AlignCenter);
        connect(
            button, &QAbstractButton::clicked, this, [this, id = kButtons[i].controlId] { OnCommand(id); });
        buttons_[i] = button;
    }
    connect(&changes, &SessionSignals::profilesChanged, this, &CVexlo_DlgProfile::Refresh);
}

// Keeps only the pointer, so the caller has to set another manager or null before this one is
// destroyed. Null empties the list and disables Apply.
void CVexlo_DlgProfile::SetManager(session::ProfileManager* manager)
{
    manager_ = manager;
    Refresh();
}

CPngButton* CVexlo_DlgProfile::Button(int controlId) const
{
    for (std::size_t i = 0; i < kButtons.size(); ++i)
        if (kButtons[i].controlId == controlId)
            return buttons_[i];
    return nullptr;
}

QString CVexlo_DlgProfile::Text(std::string_view key, int languageIndex) const
{
    return env_.texts ? QString::fromStdString(env_.texts->GetText(key, languageIndex)) : QString("#Error");
}

void CVexlo_DlgProfile::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    if (!picturesLoaded_)
        LoadPictures();
    // The order matters: placing makes the captions that the language step fills and sets
    // applyPlaced_, which Refresh reads; the manager is opened before Refresh copies its rows.
    PlaceControls();
    OnLanguageChanged(env_.languageIndex ? env_.languageIndex() : 0);
    if (manager_)
        manager_->Open();
    Refresh();
}

void CVexlo_DlgProfile::OpenModal()
{
    OnInitDialog();
    // Qt applies a changed modality only when the window is next shown, so it is set before
    // show().
    setWindowModality(Qt::WindowModal);
    show();
    raise();
    activateWindow();
    list_->setFocus();
}

void CVexlo_DlgProfile::LoadPictures()
{
    const QDir folder(env_.programFolder);
    for (std::size_t i = 0; i < kPictureFiles.size(); ++i)
        pictures_[i] = LoadStatePicture(folder.filePath(kPictureFiles[i]));
    // Set whatever the loads gave, so the files are read once. The pictures outlast a closing, as
    // ReleasePictures drops only the background.
    picturesLoaded_ = true;
}

void CVexlo_DlgProfile::PlaceControls()
{
    const auto& [normal, hover, pressed] = pictures_;
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        // Enables Apply as well; the Refresh that ends OnInitDialog sets its real state.
        buttons_[i]->setEnabled(true);
        const SkinRect placed = PlaceSkinButton(*buttons_[i], skinFile(), kSection, kButtons[i].skinKey,
            StateImages { normal, hover, pressed, pressed, normal });
        if (kButtons[i].controlId == IDC_APPLY)
            applyPlaced_ = !AtMissingPlace(placed);
    }
    PlaceSkinControl(*list_, skinFile(), kSection, kListKey);
    if (!captions_)
        captions_ = new SkinCaptions(*this);
}

void CVexlo_DlgProfile::OnLanguageChanged(int languageIndex)
{
    setWindowTitle(Text(textkey::PROFILE_MANAGER_TITLE, languageIndex));
    list_->setAccessibleName(windowTitle());
    if (captions_)
        captions_->ApplyTexts(
            [this, languageIndex](std::string_view key) { return Text(key, languageIndex); });
    QStringList titles;
    for (std::string_view key : kColumnTitles)
        titles << Text(key, languageIndex);
    list_->SetColumnTitles(titles);
    for (std::size_t i = 0; i < kButtons.size(); ++i)
        if (!kButtons[i].textKey.empty())
            buttons_[i]->setText(Text(kButtons[i].textKey, languageIndex));
}

// The row count is set first, as the selection needs its row to exist. Shrinking the list can drop
// the selected row, so the selection is always taken again from the manager.
void CVexlo_DlgProfile::Refresh()
{
    refreshing_ = true;
    const int rows = manager_ ? int(manager_->Rows().size()) : 0;
    list_->setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        const session::ProfileRow& row = manager_->Rows()[std::size_t(i)];
        list_->SetRow(i, { QString(), QString::fromStdString(row.shown), QString::fromStdString(row.folder) },
            row.checked);
    }
    list_->SelectRow(manager_ ? manager_->SelectedRow() : -1);
    // Without its skin key Apply stays disabled.
    Button(IDC_APPLY)->setEnabled(applyPlaced_ && manager_ && manager_->ApplyEnabled());
    refreshing_ = false;
}

void CVexlo_DlgProfile::OnCommand(int controlId)
{
    if (controlId == IDC_OK) {
        OnOK();
        return;
    }
    if (controlId == IDC_CANCEL) {
        OnCancel();
        return;
    }
    // OK and Cancel are handled above because they must close the dialog even without a manager.
    // The commands below do not touch the list themselves; it follows by profilesChanged.
    if (!manager_)
        return;
    switch (controlId) {
    case IDC_ADD:
        manager_->Add();
        break;
    case IDC_LOAD:
        manager_->Load();
        break;
    case IDC_DELETE:
        manager_->Delete();
        break;
    case IDC_APPLY:
        manager_->Apply();
        break;
    default:
        break;
    }
}

void CVexlo_DlgProfile::OnOK()
{
    if (manager_ && manager_->IsOpen())
        manager_->Ok();
    CBaseDialog::OnOK();
}

void CVexlo_DlgProfile::OnCancel()
{
    if (manager_ && manager_->IsOpen())
        manager_->Cancel();
    CBaseDialog::OnCancel();
}

// The question comes only when the manager is open and has unapplied rows; a "no" leaves the
// dialog as it is. OnCancel ends in QDialog::done and not in reject(), so this does not call
// itself.
void CVexlo_DlgProfile::reject()
{
    if (manager_ && manager_->IsOpen() && manager_->Dirty()
        && !AskYesNoOver(
            this, Text(textkey::WINDOW_DISCARD_PROMPT, env_.languageIndex ? env_.languageIndex() : 0)))
        return;
    OnCancel();
}

// Asks nothing, so unapplied rows are dropped. The second test covers a manager left open while
// the dialog is hidden.
void CVexlo_DlgProfile::CloseIfOpen()
{
    if (isVisible() || (manager_ && manager_->IsOpen()))
        OnCancel();
}

// Enter is taken before the base class sees it, so dropEnter_ has no effect on it here.
void CVexlo_DlgProfile::keyPressEvent(QKeyEvent* event)
{
    // OK is the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        OnOK();
        return;
    }
    CBaseDialog::keyPressEvent(event);
}

} // namespace vexlo::ui
