// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/CVexloDlg.h"

#include "keys/KeyTables.h"
#include "session/ConfigSession.h"
#include "session/FirmwareCheck.h"
#include "session/KeyEditor.h"
#include "session/NoKeyboardText.h"
#include "settings/AppPaths.h"
#include "settings/FileProblems.h"
#include "settings/Language.h"
#include "settings/SettingsStore.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"
#include "ui/autoprofile/AutoProfileView.h"
#include "ui/common/LanguageMenu.h"
#include "ui/common/QtTextsLanguage.h"
#include "ui/common/WindowMessages.h"
#include "ui/idle/IdleLightsView.h"
#include "ui/keyeditor/InputEventClock.h"
#include "ui/keyeditor/Vexlo_DlgComposite.h"
#include "ui/mainwindow/EditHistoryView.h"
#include "ui/mainwindow/FirmwareNotice.h"
#include "ui/mainwindow/FlipView.h"
#include "ui/mainwindow/KeyButtonsView.h"
#include "ui/mainwindow/KeyGridNavigation.h"
#include "ui/mainwindow/LightingPanelView.h"
#include "ui/mainwindow/MainAccessibleNames.h"
#include "ui/mainwindow/MainControls.h"
#include "ui/mainwindow/MainWidgets.h"
#include "ui/mainwindow/NoKeyboardPanel.h"
#include "ui/mainwindow/OtherProgramsWatch.h"
#include "ui/mainwindow/ProfileBarView.h"
#include "ui/mainwindow/ProfileManagerView.h"
#include "ui/sdkserver/SdkServerView.h"
#include "ui/skin/SkinCaptions.h"
#include "ui/skin/SkinReaders.h"
#include "ui/skin/StatePicture.h"
#include "ui/tray/CAboutDlg.h"
#include "ui/tray/CTrayIcon.h"
#include "ui/tray/TrayIcons.h"
#include "ui/widgets/KeyboardFocus.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QSystemTrayIcon>
#include <algorithm>
#include <cstdio>

namespace vexlo::ui {
namespace {

struct TextOf {
    int controlId;
    const char* key;
};
// G1-G5 are the macro keys this window edits; G6 (index 5) to G9 are disabled.
constexpr int kFirstDisabledMacroKey = 5;

constexpr TextOf kButtonTexts[] = { { IDC_PROFILE1, "PROFILE_1" }, { IDC_PROFILE1 + 1, "PROFILE_2" },
    { IDC_PROFILE1 + 2, "PROFILE_3" }, { IDC_MACRO, "PROFILE_MACRO" }, { IDC_DEFAULT, "PROFILE_DEFAULT" },
    { IDC_OK, "PROFILE_OK" }, { IDC_CANCEL, "PROFILE_CANCLE" }, { IDC_APPLY, "PROFILE_APPLY" } };
constexpr TextOf kToolTips[] = { { IDC_MINIMIZE, "MAIN_MINIMIZE_PROMPT" }, { IDC_MENU, "MAIN_MENU_PROMPT" },
    { IDC_CLOSE, "MAIN_CLOSE_PROMPT" } };
// Captions of language section "LIGHT", by control id (every layout of the direction label).
constexpr TextOf kLightLabels[]
    = { { IDC_REPORT_LABEL, "Usb" }, { lighting::LightingControlId::PanelLabel, "Deng" },
          { lighting::LightingControlId::BrightnessLabel, "Light" },
          { lighting::LightingControlId::DirectionLabel, "FX" },
          { lighting::LightingControlId::SpeedLabel, "Speed" },
          { lighting::LightingControlId::ColourALabel, "Color" },
          { lighting::LightingControlId::ColourBLabel, "Color" },
          { lighting::UserModeControlId::PaintLabel, "Color" },
          { lighting::UserModeControlId::BaseLabel, "JColor" },
          { lighting::LightingControlId::ColourBToggleLabel, "DC" },
          { lighting::LightingControlId::ColourAToggleLabel, "DC" },
          { lighting::UserModeControlId::ToolLabel, "Tool" } };

// The seller's pages behind the web buttons 1219-1221, with the names their tool tips give.
struct WebPage {
    const char* address;
    std::string_view name;
};
constexpr WebPage kWebPages[] = { { "https://vexlo.example.org/", settings::textkey::WEB_TIP_HOME },
    { "https://vexlo.example.org/community", settings::textkey::WEB_TIP_COMMUNITY },
    { "https://vexlo.example.org/news", settings::textkey::WEB_TIP_NEWS } };
constexpr int kWebButtonCount = 3;
// The window's own buttons stay usable above the no-keyboard panel.
constexpr int kButtonsAboveNoKeyboard[] = { IDC_HELP, IDC_MINIMIZE, IDC_CLOSE };

// "0x0108" -> "1.08": the version as the maker writes it.
QString FirmwareVersionText(uint16_t version)
{
    return QString("%1.%2").arg(version >> 8).arg(version & 0xFF, 2, 16, QChar('0'));
}

} // namespace

CVexloDlg::CVexloDlg(MainWindowEnv env, QWidget* parent)
    : CBaseDialog(kDialogId, parent, env.mainSkinFile, env.skinFolder)
    , env_(std::move(env))
    , widgets_(new MainWidgets(*this, skinFile(), env_.skinFolder))
    , signals_(this)
    , profileBar_(new ProfileBarView(*widgets_, signals_, this))
    , lightingPanel_(new LightingPanelView(*widgets_, signals_, this))
    , keyButtons_(new KeyButtonsView(*widgets_, signals_, pictures_, this))
    , flip_(new FlipView(*this, skinFile(), *widgets_, env_.store))
    , eventClock_(new InputEventClock(this))
{
    setObjectName("MainWindow");
    // Hidden tool window (no task-bar button) until the first Open.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
    SetHelpHandler(env_.openHelp);
    SetEnterDropped(true);
    SetEscapeDropped(true);
    connect(widgets_, &MainWidgets::clicked, this, &CVexloDlg::OnCommand);
    firmwareNotice_ = new FirmwareNotice(this);
    qtTexts_ = new QtTextsLanguage(this);
    noKeyboard_ = new NoKeyboardPanel(this);
    keyButtons_->Watch(this, noKeyboard_);
    profileManager_ = new ProfileManagerView(*widgets_, signals_, *this,
        ProfileDialogEnv { env_.programFolder, QDir(env_.skinFolder).filePath(settings::kProfileSkinFileName),
            env_.skinFolder, env_.texts, env_.languageIndex, env_.openHelp });
    profileManager_->SetDialogMadeHandler(
        [this](CVexlo_DlgProfile& dialog) { dialogs_.Join(dialog, DialogRank::ProfileManager); });
    autoProfile_ = new AutoProfileView(signals_, *this, [this](std::string_view key) { return Text(key); });
    idleLights_ = new IdleLightsView(env_.store, this);
    // The window's thread does not wait for a keyboard another program holds: it looks again.
    otherPrograms_
        = new OtherProgramsWatch([this] { return !session_ || session_->LookForOtherPrograms(0); }, this);
    languageMenu_ = new LanguageMenu(
        env_.texts, { env_.chosenLanguage, [this](uint32_t id) { return ChooseLanguage(id); } }, this);
    connect(languageMenu_, &LanguageMenu::languageChosen, this,
        [this] { SendMessage(WM_LANGUAGE_CHANGED, kTagLang, LanguageIndex()); });
    editHistory_ = new EditHistoryView(*this, signals_);
    sdkServer_ = new SdkServerView(env_.store, this);
    connect(sdkServer_, &SdkServerView::told, this, [this](const QString& textKey, const QString& argument) {
        prompts_->ShowMessage(textKey.toStdString(), argument.toStdString());
    });
    connect(profileManager_, &ProfileManagerView::rulesRequested, autoProfile_, &AutoProfileView::OpenRules);
    connect(keyButtons_, &KeyButtonsView::editorRequested, this,
        [this](int controlId) { OpenKeyEditor(controlId, controlId); });
    SetPrompts(std::make_unique<WindowPrompts>(this, env_.texts, env_.languageIndex));
}

CVexloDlg::~CVexloDlg()
{
    if (session_)
        session_->SetObserver(nullptr);
    delete about_;
    // Qt's texts go back to English while every window can still take the language change.
    delete qtTexts_;
}

Vexlo_DlgComposite* CVexloDlg::keyEditor()
{
    if (!keyEditor_) {
        keyEditor_ = new Vexlo_DlgComposite(
            { env_.programFolder, QDir(env_.skinFolder).filePath(settings::kCompositeSkinFileName),
                env_.skinFolder, env_.texts, env_.store, env_.languageIndex, env_.openHelp, eventClock_ },
            signals_, this);
        keyEditor_->SetSession(session_);
        dialogs_.Join(*keyEditor_, DialogRank::KeyEditor);
    }
    return keyEditor_;
}

const session::RecorderClock& CVexloDlg::EventClock() const
{
    return *eventClock_;
}

void CVexloDlg::SetPrompts(std::unique_ptr<WindowPrompts> prompts)
{
    prompts_ = std::move(prompts);
    prompts_->SetHandlers({
        [this](int exitCode) {
            exitCode_ = exitCode;
            ExitSequence();
        },
        [this](bool shown) { profileBar_->ShowProgress(shown); },
        [this] { dialogs_.CloseAll(); },
    });
}

QWidget* CVexloDlg::Control(const QString& skinKey) const
{
    return widgets_->Control(skinKey);
}

CPngButton* CVexloDlg::Button(int controlId) const
{
    return widgets_->Button(controlId);
}

int CVexloDlg::flipSetting() const
{
    return flip_->Setting();
}

QTimer& CVexloDlg::previewTimer()
{
    return keyButtons_->PreviewTimer();
}

void CVexloDlg::OnPreviewTimer()
{
    keyButtons_->OnPreviewTimer();
}

QString CVexloDlg::Text(std::string_view key, int index) const
{
    return env_.texts ? QString::fromStdString(env_.texts->GetText(key, index)) : QString("#Error");
}

QString CVexloDlg::Text(std::string_view key) const
{
    return env_.texts ? QString::fromStdString(env_.texts->GetText(key, LanguageIndex())) : QString("#Error");
}

int CVexloDlg::LanguageIndex() const
{
    return env_.languageIndex ? env_.languageIndex() : 0;
}

void CVexloDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    setWindowIcon(TrayIconFor(device::kTrayIconDisconnected));
    LoadPictures();
    link_ = QUrl(
        QString::fromStdString(skinFile().GetString("SCREEN", "Link", "https://vexlo.example.org/", 260)));
    PlaceButtons();
    widgets_->BuildControls(pictures_);
    PlaceSkinControl(*firmwareNotice_, skinFile(), "BUTTONINFO", "FIRMWARE_NOTICE");
    if (!captions_)
        captions_ = new SkinCaptions(*this);
    noKeyboard_->setGeometry(rect());
    noKeyboard_->setMask(mask()); // its veil keeps to the window's shape
    lightingPanel_->Bind();
    flip_->ShowSetting();
    const int index = env_.languageIndex ? env_.languageIndex() : 0;
    tray_ = new CTrayIcon(this);
    connect(tray_, &CTrayIcon::command, this, &CVexloDlg::OnCommand);
    tray_->AddSubmenu(&profileManager_->Menu());
    tray_->AddItem(&autoProfile_->TrayAction());
    idleLights_->TrayAction().setText(Text("TRAY_IDLE_LIGHTS", index));
    tray_->AddItem(&idleLights_->TrayAction());
    ShowIdleSource();
    connect(idleLights_, &IdleLightsView::sourceChanged, this, &CVexloDlg::ShowIdleSource);
    idleLights_->LockTrayAction().setText(Text(settings::textkey::TRAY_LOCK_LIGHTS, index));
    tray_->AddItem(&idleLights_->LockTrayAction());
    tray_->AddItem(&sdkServer_->TrayAction());
    tray_->AddItem(languageMenu_->menuAction());
    tray_->Create(
        env_.texts ? QString::fromStdString(env_.texts->GetText("KEYBOARD_TRAY_DESC", index)) : QString(),
        device::kTrayIconDisconnected);
    shownTrayIcon_ = device::kTrayIconDisconnected;
    if (!TrayAvailable())
        std::fputs("vexlo: no notification area (neither a StatusNotifier host nor an X11 tray) runs "
                   "on this desktop: the window minimises instead of hiding, so it stays reachable.\n",
            stderr);
    PostMessage(WM_INIT_DONE, kTagInit);
    SendMessage(WM_LANGUAGE_CHANGED, kTagLang, index);
    keyButtons_->SetWindowShown(isVisible() && !isMinimized());
}

void CVexloDlg::showEvent(QShowEvent* event)
{
    CBaseDialog::showEvent(event);
    keyButtons_->SetWindowShown(!isMinimized());
}

void CVexloDlg::hideEvent(QHideEvent* event)
{
    CBaseDialog::hideEvent(event);
    keyButtons_->SetWindowShown(false);
}

void CVexloDlg::LoadPictures()
{
    const QDir folder(env_.programFolder);
    for (int i = 0; i < kMainPictureCount; ++i)
        pictures_[size_t(i)] = LoadStatePicture(folder.filePath(kMainPictureFiles[size_t(i)]));
    arrowPicture_ = LoadStatePicture(folder.filePath("Skins/Arrow.jpg"));
}

void CVexloDlg::PlaceButtons()
{
    widgets_->BuildButtons(pictures_);
    // The profile manager button shows the active profile's name on one line at its bottom.
    if (CPngButton* profiles = Button(IDC_PROFILES)) {
        profiles->SetText(true, MainWidgets::kButtonTextSize, MainWidgets::kButtonFace,
            MainWidgets::ButtonTextColours(), Qt::AlignLeft | Qt::AlignBottom);
        profiles->SetTextMargins(10, 0, 28, 6); // the right end holds the menu arrow
    }
    if (CPngButton* version = Button(IDC_VERSION)) {
        version->SetText(true, 8, "Verdana Unicode MS", MainWidgets::ButtonTextColours(),
            Qt::AlignLeft | Qt::AlignVCenter);
        version->setText(QString());
        SetDecorative(*version);
        version->setEnabled(false);
    }
    // Indicators: they show a state and take no click.
    for (int id : { IDC_FLIP0, IDC_LOCK_CAPS, IDC_LOCK_CAPS + 1, IDC_LOCK_CAPS + 2, IDC_LOCK_CAPS + 3 })
        if (CPngButton* b = Button(id)) {
            SetDecorative(*b);
            b->setEnabled(false);
        }
    // G6-G9 are drawn but not offered: their entries are carried as they are, and G9's macro
    // is chosen through the macro button.
    for (int j = kFirstDisabledMacroKey; j < keys::kMacroKeyButtons; ++j)
        if (CPngButton* b = Button(keys::MacroKeyList[std::size_t(j)]))
            b->setEnabled(false);
    if (CPngButton* sw = Button(IDC_SWITCH))
        sw->hide();
    flip_->Build(pictures_, arrowPicture_);
    std::vector<CPngButton*> keyButtons;
    for (const keys::MainKey& key : keys::MainKeyList)
        keyButtons.push_back(Button(key.controlId));
    for (int id : keys::MacroKeyList)
        keyButtons.push_back(Button(id));
    keyButtons.push_back(Button(keys::kFnControlId));
    for (int d = 0; d < kDKeyCount; ++d)
        keyButtons.push_back(Button(IDC_D1 + d));
    std::erase(keyButtons, nullptr);
    new KeyGridNavigation(std::move(keyButtons), this);
}

bool CVexloDlg::ChooseLanguage(uint32_t languageId)
{
    if (!env_.chooseLanguage)
        return false;
    if (env_.chooseLanguage(languageId))
        return true;
    const auto [store, cause] = env_.chooseLanguageError
        ? env_.chooseLanguageError()
        : std::pair { settings::DefaultStoreFile(), std::error_code() };
    prompts_->ShowMessage(
        settings::textkey::FILE_SETTINGS_NOT_WRITTEN, settings::DescribeFileError(*env_.texts, store, cause));
    return false;
}

void CVexloDlg::OnLanguageChanged(int index)
{
    if (index >= 0 && index < settings::kSupportedLanguageCount)
        qtTexts_->Follow(settings::kSupportedLanguages[index]);
    dialogs_.ForwardLanguage(index);
    setWindowTitle(Text("MAIN_CAPTION", index));
    if (CPngButton* help = Button(IDC_HELP))
        help->SetToolTip(Text("MAIN_HELP_PROMPT", index), true);
    languageMenu_->OnLanguageChanged(index);
    if (captions_)
        captions_->ApplyTexts([this, index](std::string_view key) { return Text(key, index); });
    profileManager_->Menu().setTitle(Text(settings::textkey::TRAY_PROFILES, index));
    if (auto* arrow = findChild<QWidget*>("ProfileMenuArrow"))
        arrow->setAccessibleName(profileManager_->Menu().title());
    profileManager_->SetRulesItemText(Text(settings::textkey::AUTO_RULES_ITEM, index));
    autoProfile_->ApplyTexts();
    if (tray_) {
        tray_->SetTexts(Text(settings::textkey::TRAY_OPEN, index), Text(settings::textkey::TRAY_ABOUT, index),
            Text(settings::textkey::TRAY_EXIT, index));
        tray_->SetTip(Text(settings::textkey::KEYBOARD_TRAY_DESC, index));
    }
    idleLights_->TrayAction().setText(Text("TRAY_IDLE_LIGHTS", index));
    idleLights_->LockTrayAction().setText(Text(settings::textkey::TRAY_LOCK_LIGHTS, index));
    ShowIdleSource();
    if (session_) {
        // The session's texts (mode names, key tool tips, the profile menu) in the new language.
        session_->Lighting().RefreshLightingControls();
        session_->Keys().RefreshToolTips(session_->Context().ShownProfile());
        session_->Switching().RebuildProfileMenu();
    }
    sdkServer_->TrayAction().setText(Text(settings::textkey::TRAY_SDK_SERVER.data(), index));
    for (const TextOf& t : kButtonTexts)
        if (CPngButton* b = Button(t.controlId))
            b->setText(Text(t.key, index));
    for (const TextOf& t : kToolTips)
        if (CPngButton* b = Button(t.controlId))
            b->SetToolTip(Text(t.key, index), true);
    for (const TextOf& t : kLightLabels)
        for (const MainWidgets::Found& found : widgets_->ControlsOf(t.controlId))
            if (auto* label = qobject_cast<QLabel*>(found.widget))
                label->setText(env_.texts ? QString::fromStdString(env_.texts->GetLightText(t.key, index))
                                          : QString("#Error"));
    for (int i = 0; i < kWebButtonCount; ++i)
        if (CPngButton* b = Button(IDC_WEB_FIRST + i))
            b->SetToolTip(Text(kWebPages[i].name) + '\n' + kWebPages[i].address, true);
    if (env_.texts)
        NameMainControls(*widgets_, *env_.texts, index);
    ShowNoKeyboardState();
    for (const MainWidgets::Found& found : widgets_->ControlsOf(IDC_RGB_LABEL))
        if (auto* rgb = qobject_cast<QLabel*>(found.widget)) {
            rgb->setText("RGB");
            rgb->hide();
        }
}

bool CVexloDlg::SendMessage(uint32_t message, uint32_t wParam, int64_t lParam)
{
    switch (message) {
    case WM_INIT_DONE:
        if (wParam != kTagInit)
            return false;
        initialised_ = true;
        hide();
        if (openWhenInitialised_)
            OpenMain();
        return true;
    case WM_SHOW_MAIN:
        if (wParam != kTagOpen)
            return false;
        OpenMain();
        // After the window has shown: its question or note then comes over a painted window.
        QTimer::singleShot(0, this, &CVexloDlg::RunFirmwareCheck);
        return true;
    case WM_EXIT_APP:
        if (wParam != kTagKill)
            return false;
        ExitSequence();
        return true;
    case WM_LANGUAGE_CHANGED:
        if (wParam != kTagLang)
            return false;
        OnLanguageChanged(lParam >= settings::kSupportedLanguageCount || lParam < 0 ? 0 : int(lParam));
        return true;
    case WM_KEYBOARD_REMOVED:
        ReportKeyboardPresence(false);
        otherPrograms_->Stop();
        if (session_)
            session_->OnKeyboardRemoved();
        return true;
    case WM_PROFILE_SYNC: {
        if (wParam != kTagProf)
            return false;
        // A window opened without the keyboard checks its firmware when it arrives, as the
        // opening at its first attach does.
        const bool arrivedWhileShown = !keyboardPresent_.load() && isVisible();
        ReportKeyboardPresence(true);
        if (session_) {
            session_->OnProfileSync();
            otherPrograms_->Watch(QString::fromStdString(session_->OtherProgramsFile()));
        }
        // Back after a crash, a re-plug or the machine's sleep: dark if idle or locked, else lit.
        idleLights_->Reconcile();
        if (arrivedWhileShown)
            RunFirmwareCheck();
        return true;
    }
    default:
        return false;
    }
}

void CVexloDlg::PostMessage(uint32_t message, uint32_t wParam, int64_t lParam)
{
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { SendMessage(message, wParam, lParam); },
        Qt::QueuedConnection);
}

void CVexloDlg::OnCommand(int id)
{
    switch (id) {
    case ID_TRAY_OPEN:
        OpenMain();
        break;
    case ID_TRAY_ABOUT:
    case IDM_ABOUTBOX:
        OpenAbout();
        break;
    case ID_TRAY_EXIT:
    case IDC_CLOSE:
        ExitAsked();
        break;
    case IDC_OK:
        OnOK();
        break;
    case IDC_CANCEL:
        OnCancel();
        break;
    case IDC_MINIMIZE:
        showMinimized();
        break;
    case IDC_HELP:
        if (env_.openHelp)
            env_.openHelp();
        break;
    case IDC_LINK:
        OpenWebAddress(link_);
        break;
    case IDC_MENU:
        OpenButtonMenu();
        break;
    case IDC_MACRO:
        OpenKeyEditor(session::kMacroOnlyControlId, IDC_MACRO);
        break;
    case ID_MENU_BACKUP:
        if (session_)
            session_->Transfer().Backup();
        break;
    case ID_MENU_RESTORE:
        if (session_) {
            const session::RestoreResult restored = session_->Transfer().Restore();
            if (restored == session::RestoreResult::KeyboardFailed
                || restored == session::RestoreResult::MacrosTooLong)
                prompts_->ShowMessage(settings::textkey::MAIN_PROMPT_RESTORE_PENDING);
        }
        break;
    case ID_MENU_EXPORT_TEXT:
        if (session_)
            session_->TextTransfer().ExportText();
        break;
    case ID_MENU_IMPORT_TEXT:
        if (session_)
            session_->TextTransfer().ImportText();
        break;
    case ID_MENU_RESTORE_FIRST:
        RestoreFirstFound();
        break;
    default:
        if (id >= IDC_WEB_FIRST && id < IDC_WEB_FIRST + kWebButtonCount) {
            OpenWebAddress(QUrl(kWebPages[id - IDC_WEB_FIRST].address));
            break;
        }
        if (!flip_->OnCommand(id) && !profileBar_->OnCommand(id) && !profileManager_->OnCommand(id)
            && !lightingPanel_->OnCommand(id))
            keyButtons_->OnCommand(id);
        break;
    }
}

void CVexloDlg::OpenMain()
{
    // The presence thread may ask before the window has hidden itself at start.
    if (!initialised_) {
        openWhenInitialised_ = true;
        return;
    }
    // Without a keyboard the window opens too, and tells what is missing.
    ShowNoKeyboardState();
    if (windowType() == Qt::Tool)
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    showNormal();
    raise();
    activateWindow();
}

void CVexloDlg::OpenAbout()
{
    if (about_) {
        about_->show();
        about_->raise();
        return;
    }
    about_ = new CAboutDlg(*env_.texts, link_);
    about_->SetHelpHandler(env_.openHelp);
    dialogs_.Join(*about_, DialogRank::About);
    about_->OnLanguageChanged(env_.languageIndex ? env_.languageIndex() : 0);
    about_->show();
}

void CVexloDlg::ExitAsked()
{
    if (session_ && !exiting_ && session_->HasUnappliedEdits()) {
        switch (prompts_->AskApplyBeforeExit()) {
        case ExitChoice::Stay:
            return;
        case ExitChoice::ApplyFirst:
            // Edits the keyboard did not take stay pending, and the program with them.
            if (!session_->ApplyBeforeExit()) {
                OpenMain();
                return;
            }
            break;
        case ExitChoice::Discard:
            break;
        }
    }
    ExitSequence();
}

void CVexloDlg::ExitSequence()
{
    if (exiting_)
        return;
    exiting_ = true;
    hide();
    dialogs_.CloseAll();
    delete about_;
    previewTimer().stop();
    profileBar_->StopProgress();
    // Never leave the keyboard dark: the lights put out for an idle desktop come back first.
    idleLights_->Restore();
    sdkServer_->Stop();
    if (env_.closeInstance)
        env_.closeInstance();
    if (tray_)
        tray_->Remove();
    emit exitRequested();
}

void CVexloDlg::ReportKeyboardPresence(bool attached)
{
    keyboardPresent_.store(attached);
    if (attached)
        notFoundReason_ = device::OpenFailure::Absent;
    ShowNoKeyboardState();
    if (!attached)
        HideForRemoval();
}

void CVexloDlg::ReportKeyboardNotFound(device::OpenFailure reason, const QString& path)
{
    notFoundReason_ = reason;
    notFoundPath_ = path;
    ShowNoKeyboardState();
}

void CVexloDlg::ShowNoKeyboardState()
{
    if (!env_.texts)
        return;
    noKeyboard_->SetTexts(Text(settings::textkey::NO_KEYBOARD_TITLE),
        QString::fromStdString(
            session::NoKeyboardText(*env_.texts, notFoundReason_, notFoundPath_.toStdString())));
    noKeyboard_->setVisible(!keyboardPresent_.load());
    if (keyboardPresent_.load())
        return;
    noKeyboard_->raise();
    for (int id : kButtonsAboveNoKeyboard)
        if (CPngButton* b = Button(id))
            b->raise();
}

bool CVexloDlg::focusNextPrevChild(bool next)
{
    if (!noKeyboard_->isVisible())
        return CBaseDialog::focusNextPrevChild(next);
    std::vector<CPngButton*> above;
    for (int id : kButtonsAboveNoKeyboard)
        if (CPngButton* b = Button(id); b && b->isVisible() && b->isEnabled())
            above.push_back(b);
    if (above.empty())
        return false;
    const auto at = std::find(above.begin(), above.end(), focusWidget());
    const std::ptrdiff_t count = std::ssize(above);
    const std::ptrdiff_t from = at == above.end() ? (next ? -1 : 0) : at - above.begin();
    above[std::size_t(((from + (next ? 1 : -1)) % count + count) % count)]->setFocus(
        next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool CVexloDlg::TrayAvailable() const
{
    if (env_.trayAvailable)
        return env_.trayAvailable();
    return tray_ && tray_->IsAdded() && QSystemTrayIcon::isSystemTrayAvailable();
}

void CVexloDlg::HideToTray()
{
    if (TrayAvailable())
        hide();
    else if (isVisible())
        showMinimized();
}

void CVexloDlg::HideForRemoval()
{
    if (TrayAvailable())
        hide();
}

void CVexloDlg::OpenWebAddress(const QUrl& address)
{
    if (!env_.openUrl || env_.openUrl(address))
        return;
    prompts_->ShowMessage(settings::textkey::BROWSER_FAILED, address.toString().toStdString());
}

void CVexloDlg::ShowIdleSource()
{
    // Named while the item is on (the source runs only then).
    idleLights_->TrayAction().setToolTip(idleLights_->Enabled()
            ? idleLights_->SourceText([this](std::string_view key) { return Text(key); })
            : QString());
}

void CVexloDlg::RequestTrayIcon(int iconId)
{
    SetTrayIcon(iconId);
}

void CVexloDlg::OnKeyboardTimer(int timerId)
{
    if (!session_)
        return;
    if (timerId == device::kTimerLightingChanged)
        session_->OnKeyboardLightingChanged();
    else if (timerId == device::kTimerProfileChanged) {
        // While the lights are out the profile the keyboard's key picked is darkened too, by
        // the switch the session makes to follow it.
        session_->OnKeyboardProfileChanged();
    }
}

void CVexloDlg::AskDefaultMatrix()
{
    QMessageBox box(QMessageBox::NoIcon, QString(),
        Text("MAIN_DEFAULT_MATRIX_PROMPT", env_.languageIndex ? env_.languageIndex() : 0), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void CVexloDlg::SetTrayIcon(int iconId)
{
    if (iconId == shownTrayIcon_)
        return;
    shownTrayIcon_ = iconId;
    if (tray_)
        tray_->SetIcon(iconId);
}

void CVexloDlg::closeEvent(QCloseEvent* event)
{
    // Alt+F4 and the system close request hide the window; the program stays in the tray.
    event->ignore();
    if (!exiting_)
        HideToTray();
}

void CVexloDlg::OnOK()
{
    if (session_)
        session_->Transfer().ApplyChanges();
    HideToTray();
}

void CVexloDlg::OnCancel()
{
    HideToTray();
}

// --- Session bindings -----------------------------------------------------------------------

void CVexloDlg::AttachSession(session::ConfigSession* session, device::DeviceLink* link)
{
    if (session_)
        session_->SetObserver(nullptr);
    session_ = session;
    deviceLink_ = link;
    if (session_)
        session_->SetObserver(&signals_);
    RefreshFromSession();
}

void CVexloDlg::RefreshFromSession()
{
    profileManager_->SetSession(session_);
    autoProfile_->SetSession(session_);
    idleLights_->SetSession(session_, deviceLink_);
    profileBar_->SetSession(session_);
    lightingPanel_->SetSession(session_);
    keyButtons_->SetSession(session_);
    if (keyEditor_)
        keyEditor_->SetSession(session_);
    editHistory_->SetSession(session_);
}

void CVexloDlg::RestoreFirstFound()
{
    if (!session_)
        return;
    const std::optional<session::SafetyCopy> copy = session_->TextTransfer().FirstFoundCopy();
    if (!copy) {
        prompts_->ShowMessage(settings::textkey::SAFETY_RESTORE_NONE);
        return;
    }
    const QString question = QString::fromStdString(
        settings::FormatWithString(Text(settings::textkey::SAFETY_RESTORE_PROMPT).toStdString(), copy->date));
    if (AskYesNoOver(this, question))
        session_->TextTransfer().ImportFile(copy->path);
}

void CVexloDlg::OpenButtonMenu()
{
    QMenu menu(this);
    menu.setToolTipsVisible(true);
    menu.addAction(Text("MENU_1"), this, [this] { OnCommand(ID_MENU_RESTORE); });
    menu.addAction(Text("MENU_2"), this, [this] { OnCommand(ID_MENU_BACKUP); });
    menu.addAction(
        Text(settings::textkey::MENU_IMPORT_TEXT), this, [this] { OnCommand(ID_MENU_IMPORT_TEXT); });
    menu.addAction(
        Text(settings::textkey::MENU_EXPORT_TEXT), this, [this] { OnCommand(ID_MENU_EXPORT_TEXT); });
    menu.addAction(
        Text(settings::textkey::SAFETY_RESTORE_MENU), this, [this] { OnCommand(ID_MENU_RESTORE_FIRST); });
    menu.addSeparator();
    editHistory_->Refresh();
    menu.addAction(editHistory_->UndoAction());
    menu.addAction(editHistory_->RedoAction());
    menu.addSeparator();
    menu.addMenu(languageMenu_);
    menu.exec(QCursor::pos());
}

void CVexloDlg::OpenKeyEditor(int controlId, int anchorControlId)
{
    // The editor opens beside the button that asked for it.
    const CPngButton* anchor = Button(anchorControlId);
    const QRect rect = anchor ? QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()) : geometry();
    keyEditor()->OpenForControl(controlId, rect);
}

void CVexloDlg::RunFirmwareCheck()
{
    if (!deviceLink_ || exiting_)
        return;
    const std::filesystem::path helpFolder = env_.helpFolder.toStdString();
    session::FirmwareCheckSettings settings;
    settings.updaterFolder = helpFolder;
    if (env_.store)
        settings = session::ReadFirmwareCheckSettings(*env_.store, helpFolder);
    if (session::CheckFirmwareVersion(*deviceLink_, *prompts_, settings)
        != session::FirmwareCheckResult::NoUpdater) {
        firmwareNotice_->hide();
        return;
    }
    // The manual page tells where the updater is set up.
    firmwareNotice_->Show(QString::fromStdString(
        settings::FormatWithString(Text(settings::textkey::FIRMWARE_NO_UPDATER).toStdString(),
            FirmwareVersionText(settings.versionBound).toStdString())));
}

} // namespace vexlo::ui
