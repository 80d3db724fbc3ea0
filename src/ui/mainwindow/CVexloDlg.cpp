// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/CVexloDlg.h"

#include "session/ConfigSession.h"
#include "session/KeyEditor.h"
#include "settings/AppPaths.h"
#include "settings/FileProblems.h"
#include "settings/Language.h"
#include "settings/SettingsStore.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"
#include "ui/autoprofile/AutoProfileView.h"
#include "ui/common/LanguageMenu.h"
#include "ui/common/QtTextsLanguage.h"
#include "ui/common/WindowMessages.h"
#include "ui/help/HelpWindow.h"
#include "ui/idle/IdleLightsView.h"
#include "ui/keyeditor/InputEventClock.h"
#include "ui/mainwindow/BackupCommands.h"
#include "ui/mainwindow/BugReportAction.h"
#include "ui/mainwindow/EditHistoryView.h"
#include "ui/mainwindow/ExitSequence.h"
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
#include "ui/tray/CTrayIcon.h"
#include "ui/tray/TrayIcons.h"

#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QMetaObject>
#include <QSystemTrayIcon>
#include <cstdio>

namespace vexlo::ui {
namespace {

// The window's own buttons stay usable above the no-keyboard panel.
constexpr int kButtonsAboveNoKeyboard[] = { IDC_HELP, IDC_MINIMIZE, IDC_CLOSE };
// The web buttons 1219-1221: the first is the project's home page; the project has no pages
// for the other two, which stay hidden.
constexpr int kWebButtonCount = 3;

} // namespace

// Runs the main window as a hub: it builds the views, hands them the session and the texts, and
// passes commands and messages on to them. Commands from the buttons, the tray and the button menu
// meet in OnCommand; messages come through SendMessage, at once or queued by PostMessage.
// OnInitDialog builds the controls and the tray and queues WM_INIT_DONE, and until that is handled
// a wish to open the window is only remembered. AttachSession swaps the session for all views
// together and moves the observer from the old one to the new.
CVexloDlg::CVexloDlg(MainWindowEnv env, QWidget* parent)
    : CBaseDialog(kDialogId, parent, env.mainSkinFile, env.skinFolder)
    , env_(WithOwnHelp(std::move(env), this))
    , widgets_(new MainWidgets(*this, skinFile(), env_.skinFolder))
    , signals_(this)
    , firstUse_(*this,
          { env_.programFolder, QDir(env_.skinFolder).filePath(settings::kCompositeSkinFileName),
              env_.skinFolder, env_.texts, env_.store, env_.languageIndex, env_.openHelp, nullptr },
          signals_, dialogs_)
    , profileBar_(new ProfileBarView(*widgets_, signals_, this))
    , lightingPanel_(new LightingPanelView(*widgets_, signals_, this))
    , keyButtons_(new KeyButtonsView(*widgets_, signals_, pictures_, this))
    , flip_(new FlipView(*this, skinFile(), *widgets_, env_.store))
{
    setObjectName("MainWindow");
    // Hidden tool window (no task-bar button) until the first Open.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
    // Not empty here: WithOwnHelp has put in the window's own help when the caller gave no
    // handler.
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
    // The menu's choice takes the same path as the first texts at start, so its index passes the
    // same range check.
    connect(languageMenu_, &LanguageMenu::languageChosen, this,
        [this] { SendMessage(WM_LANGUAGE_CHANGED, kTagLang, LanguageIndex()); });
    editHistory_ = new EditHistoryView(*this, signals_);
    sdkServer_ = new SdkServerView(env_.store, this);
    // prompts_ is set further down in this constructor; the handler reads it only when the signal
    // comes.
    connect(sdkServer_, &SdkServerView::told, this, [this](const QString& textKey, const QString& argument) {
        prompts_->ShowMessage(textKey.toStdString(), argument.toStdString());
    });
    connect(profileManager_, &ProfileManagerView::rulesRequested, autoProfile_, &AutoProfileView::OpenRules);
    connect(keyButtons_, &KeyButtonsView::editorRequested, this,
        [this](int controlId) { OpenKeyEditor(controlId, controlId); });
    // The handlers set by this call use exit_, which is made on the next line. They read the
    // member when called, so no prompt may ask for the exit before then.
    SetPrompts(std::make_unique<WindowPrompts>(this, env_.texts, env_.languageIndex));
    exit_ = new ExitSequence(this);
    // The windows go first and the tray icon last. The conditional expressions are null checks:
    // closeInstance is optional, and tray_ is made only in OnInitDialog, which an early exit may
    // come before.
    exit_->SetSteps({
        [this] { hide(); },
        [this] { dialogs_.CloseAll(); },
        [this] { firstUse_.CloseAbout(); },
        [this] { previewTimer().stop(); },
        [this] { profileBar_->StopProgress(); },
        // Never leave the keyboard dark: the lights put out for an idle desktop come back first.
        [this] { idleLights_->Restore(); },
        [this] { sdkServer_->Stop(); },
        [this] { env_.closeInstance ? env_.closeInstance() : void(); },
        [this] { tray_ ? tray_->Remove() : void(); },
    });
    connect(exit_, &ExitSequence::finished, this, &CVexloDlg::exitRequested);
}

CVexloDlg::~CVexloDlg()
{
    // The session can live on after the window, and must not keep a pointer to signals_, which
    // goes with it.
    if (session_)
        session_->SetObserver(nullptr);
    firstUse_.CloseAbout();
    // Qt's texts go back to English while every window can still take the language change.
    delete qtTexts_;
}

const session::RecorderClock& CVexloDlg::EventClock() const
{
    return firstUse_.EventClock();
}

// Takes ownership and drops the earlier prompts together with their handlers, so a new object must
// be given all three again.
void CVexloDlg::SetPrompts(std::unique_ptr<WindowPrompts> prompts)
{
    prompts_ = std::move(prompts);
    prompts_->SetHandlers({
        [this](int exitCode) {
            // Stored before the sequence runs, so the code is already in place when exitRequested
            // goes out.
            exitCode_ = exitCode;
            exit_->Run();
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
    return Text(key, LanguageIndex());
}

int CVexloDlg::LanguageIndex() const
{
    return env_.languageIndex ? env_.languageIndex() : 0;
}

// The lookup keeps the index it was made with, so a change of language needs a new one. It also
// holds this window's pointer and must not outlive it.
TextLookup CVexloDlg::TextsIn(int index) const
{
    return [this, index](std::string_view key) { return Text(key, index); };
}

bool CVexloDlg::exiting() const
{
    return exit_->Running();
}

// Builds in order of need: pictures, then the buttons that use them, then the other controls, the
// tray and its entries. The first texts come near the end, when everything that takes them exists.
void CVexloDlg::OnInitDialog()
{
    CBaseDialog::OnInitDialog();
    setWindowIcon(TrayIconFor(device::kTrayIconDisconnected));
    LoadPictures();
    // A skin may name its own address; else the home page, else the installed help.
    link_ = QUrl(QString::fromStdString(skinFile().GetString("SCREEN", "Link", "", 260)));
    if (link_.isEmpty())
        link_ = env_.homePage.isEmpty() ? QUrl::fromLocalFile(QDir(env_.helpFolder).filePath("index.html"))
                                        : env_.homePage;
    PlaceButtons();
    widgets_->BuildControls(pictures_);
    // Starts at 1 to spare the home button: of 1219 to 1221 it hides 1220 and 1221.
    for (int i = 1; i < kWebButtonCount; ++i)
        if (CPngButton* b = Button(IDC_WEB_FIRST + i))
            b->hide();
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
    idleLights_->ApplyTexts(TextsIn(index));
    connect(idleLights_, &IdleLightsView::sourceChanged, this, &CVexloDlg::ShowIdleSource);
    tray_->AddItem(&idleLights_->TrayAction());
    tray_->AddItem(&idleLights_->LockTrayAction());
    tray_->AddItem(&sdkServer_->TrayAction());
    tray_->AddItem(languageMenu_->menuAction());
    tray_->Create(env_.texts ? Text(settings::textkey::KEYBOARD_TRAY_DESC, index) : QString(),
        device::kTrayIconDisconnected);
    if (!TrayAvailable())
        std::fputs("vexlo: no notification area (neither a StatusNotifier host nor an X11 tray) runs "
                   "on this desktop: the window minimises instead of hiding, so it stays reachable.\n",
            stderr);
    // Queued, so its handler runs only once the event loop turns again, after the texts sent
    // directly below are in place.
    PostMessage(WM_INIT_DONE, kTagInit);
    SendMessage(WM_LANGUAGE_CHANGED, kTagLang, index);
    // showEvent and hideEvent tell only of changes, so the starting state is read from the window
    // itself.
    keyButtons_->SetWindowShown(isVisible() && !isMinimized());
}

void CVexloDlg::showEvent(QShowEvent* event)
{
    CBaseDialog::showEvent(event);
    // A window that is shown minimised counts as not shown.
    keyButtons_->SetWindowShown(!isMinimized());
}

void CVexloDlg::hideEvent(QHideEvent* event)
{
    CBaseDialog::hideEvent(event);
    keyButtons_->SetWindowShown(false);
}

void CVexloDlg::LoadPictures()
{
    // The pictures' paths are taken from the program's folder, not the skin's. Slot i of pictures_
    // gets file i of the list, so both must keep the same order.
    const QDir folder(env_.programFolder);
    for (int i = 0; i < kMainPictureCount; ++i)
        pictures_[size_t(i)] = LoadStatePicture(folder.filePath(kMainPictureFiles[size_t(i)]));
    arrowPicture_ = LoadStatePicture(folder.filePath("Skins/Arrow.jpg"));
}

void CVexloDlg::PlaceButtons()
{
    widgets_->BuildButtons(pictures_);
    widgets_->SetUpWindowButtons();
    flip_->Build(pictures_, arrowPicture_);
    // Needs the key buttons BuildButtons has just made. No pointer is kept here; the window is
    // passed as its parent.
    new KeyGridNavigation(widgets_->KeyButtons(), this);
}

// Answers the language menu: true only when chooseLanguage took the id. Without that function the
// refusal is silent; when it fails, the user is told which file and why.
bool CVexloDlg::ChooseLanguage(uint32_t languageId)
{
    if (!env_.chooseLanguage)
        return false;
    if (env_.chooseLanguage(languageId))
        return true;
    // When the caller cannot say what failed, the message names the default settings file with an
    // empty error code.
    const auto [store, cause] = env_.chooseLanguageError
        ? env_.chooseLanguageError()
        : std::pair { settings::DefaultStoreFile(), std::error_code() };
    prompts_->ShowMessage(
        settings::textkey::FILE_SETTINGS_NOT_WRITTEN, settings::DescribeFileError(*env_.texts, store, cause));
    return false;
}

// Runs at start as well as at each change of language, so captions_, tray_ and session_ are tested
// before use.
void CVexloDlg::OnLanguageChanged(int index)
{
    // The index goes straight into an array here, so one outside the list leaves Qt's texts as
    // they are.
    if (index >= 0 && index < settings::kSupportedLanguageCount)
        qtTexts_->Follow(settings::kSupportedLanguages[index]);
    dialogs_.ForwardLanguage(index);
    setWindowTitle(Text(settings::textkey::MAIN_CAPTION, index));
    const TextLookup text = TextsIn(index);
    languageMenu_->OnLanguageChanged(index);
    if (captions_)
        captions_->ApplyTexts(text);
    profileManager_->ApplyTexts(text);
    // Gets no lookup: the one from the constructor asks LanguageIndex() at each call. The
    // program's language must therefore have changed already when this runs, or these texts stay
    // in the old one. The same holds for ShowNoKeyboardState below.
    autoProfile_->ApplyTexts();
    if (tray_)
        tray_->ApplyTexts(text);
    idleLights_->ApplyTexts(text);
    if (session_) {
        // The session's texts (mode names, key tool tips, the profile menu) in the new language.
        session_->Lighting().RefreshLightingControls();
        session_->Keys().RefreshToolTips(session_->Context().ShownProfile());
        session_->Switching().RebuildProfileMenu();
    }
    sdkServer_->ApplyTexts(text);
    widgets_->ApplyTexts(text, env_.homePage);
    // The lighting texts come from GetLightText, not GetText, so this panel needs a lookup of its
    // own.
    lightingPanel_->ApplyTexts([this, index](std::string_view key) {
        return env_.texts ? QString::fromStdString(env_.texts->GetLightText(key, index)) : QString("#Error");
    });
    if (env_.texts)
        NameMainControls(*widgets_, *env_.texts, index);
    // Without a home page the home button opens the help, and is named for it.
    if (CPngButton* b = Button(IDC_WEB_FIRST); b && env_.homePage.isEmpty())
        b->setAccessibleName(Text(settings::textkey::MAIN_HELP_PROMPT));
    ShowNoKeyboardState();
}

// Runs one message at once, in the caller's thread. Apart from the keyboard's removal each message
// must carry its own tag in wParam; with a wrong tag nothing is done and the answer is false, as
// for an unknown message.
bool CVexloDlg::SendMessage(uint32_t message, uint32_t wParam, int64_t lParam)
{
    switch (message) {
    case WM_INIT_DONE:
        if (wParam != kTagInit)
            return false;
        // Set before OpenMain, which would otherwise only note the wish again. The hiding also
        // comes before the opening, or it would undo it.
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
        exit_->Run();
        return true;
    case WM_LANGUAGE_CHANGED:
        if (wParam != kTagLang)
            return false;
        // An index outside the list becomes 0, so -1 gives the first language. The test is on the
        // 64-bit value, before the cast, so a huge number cannot wrap round to a valid index.
        OnLanguageChanged(lParam >= settings::kSupportedLanguageCount || lParam < 0 ? 0 : int(lParam));
        return true;
    case WM_KEYBOARD_REMOVED:
        ReportKeyboardPresence(false);
        // The watch's callback asks the session, so it is stopped before the session hears of the
        // loss.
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
        // Must follow the test above, because it sets keyboardPresent_. With the window open, the
        // first sync finds false and leads to a firmware check; a second sync finds true and does
        // not.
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

// May be called from another thread: the message is queued for the window's thread and the call
// returns at once. The answer of SendMessage is lost, and Qt drops what is still queued when the
// window is destroyed.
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
        firstUse_.OpenAbout(link_);
        break;
    case ID_TRAY_EXIT:
    case IDC_CLOSE:
        exit_->Ask(session_, *prompts_, [this] { OpenMain(); });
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
        // A local file goes to the help handler rather than the browser, whether the skin or the
        // fallback named it.
        if (link_.isLocalFile() && env_.openHelp)
            env_.openHelp();
        else
            OpenWebAddress(link_);
        break;
    case IDC_MENU:
        OpenButtonMenu();
        break;
    case IDC_MACRO:
        OpenKeyEditor(session::kMacroOnlyControlId, IDC_MACRO);
        break;
    default:
        if (id == IDC_WEB_FIRST) {
            if (!env_.homePage.isEmpty())
                OpenWebAddress(env_.homePage);
            else if (env_.openHelp)
                env_.openHelp();
            break;
        }
        // The first handler that returns true ends the chain, and the key buttons get what nobody
        // took. ID_MENU_BACKUP, if no view claims it, stops at RunBackupCommand even without a
        // session.
        if (!flip_->OnCommand(id) && !profileBar_->OnCommand(id) && !profileManager_->OnCommand(id)
            && !lightingPanel_->OnCommand(id)
            && !RunBackupCommand(id, session_, *prompts_, *this, TextsIn(LanguageIndex())))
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
    // Only the first opening finds the tool window and makes it a dialog with a task-bar button.
    // Qt hides a window when its flags are set, so the show below must come after.
    if (windowType() == Qt::Tool)
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    showNormal();
    raise();
    activateWindow();
}

void CVexloDlg::ReportKeyboardPresence(bool attached)
{
    keyboardPresent_.store(attached);
    // Clears the reason of an earlier failed search, so a later removal is told as plain absence
    // and not with an old error.
    if (attached)
        noKeyboard_->SetNotFound(device::OpenFailure::Absent, QString());
    ShowNoKeyboardState();
    // Hiding comes last: if the window has to stay open for want of a tray, its panel is already
    // up to date.
    if (!attached)
        HideForRemoval();
}

void CVexloDlg::ReportKeyboardNotFound(device::OpenFailure reason, const QString& path)
{
    noKeyboard_->SetNotFound(reason, path);
    ShowNoKeyboardState();
}

// Brings the panel in line with keyboardPresent_, texts first. It is called again after each
// change of presence, reason or language, and may run before a device link is attached.
void CVexloDlg::ShowNoKeyboardState()
{
    if (!env_.texts)
        return;
    noKeyboard_->ApplyTexts(*env_.texts, TextsIn(LanguageIndex()),
        deviceLink_ ? deviceLink_->LastScanFailure().found : std::string());
    noKeyboard_->ShowOver(keyboardPresent_.load(), ButtonsAboveNoKeyboard());
}

std::vector<QWidget*> CVexloDlg::ButtonsAboveNoKeyboard() const
{
    std::vector<QWidget*> above;
    for (int id : kButtonsAboveNoKeyboard)
        if (CPngButton* b = Button(id))
            above.push_back(b);
    return above;
}

// While the panel is up, Tab moves only among the buttons above it; otherwise the focus would land
// on controls it covers.
bool CVexloDlg::focusNextPrevChild(bool next)
{
    if (!noKeyboard_->isVisible())
        return CBaseDialog::focusNextPrevChild(next);
    return noKeyboard_->FocusNextAbove(next, focusWidget(), ButtonsAboveNoKeyboard());
}

// env_.trayAvailable, when given, decides alone. Otherwise the icon must be made and added and the
// desktop must have a tray. It is asked anew before each hiding, as a tray can come and go while
// the program runs.
bool CVexloDlg::TrayAvailable() const
{
    if (env_.trayAvailable)
        return env_.trayAvailable();
    return tray_ && tray_->IsAdded() && QSystemTrayIcon::isSystemTrayAvailable();
}

// Hides only when the tray can bring the window back. The visibility test keeps a hidden window
// from turning up minimised.
void CVexloDlg::HideToTray()
{
    if (TrayAvailable())
        hide();
    else if (isVisible())
        showMinimized();
}

// Without a tray the window is left as it is, not minimised as in HideToTray, so the no-keyboard
// panel stays in view.
void CVexloDlg::HideForRemoval()
{
    if (TrayAvailable())
        hide();
}

// Without an openUrl function nothing happens and nothing is said; only a failed attempt is told,
// with the address.
void CVexloDlg::OpenWebAddress(const QUrl& address)
{
    if (!env_.openUrl || env_.openUrl(address))
        return;
    prompts_->ShowMessage(settings::textkey::BROWSER_FAILED, address.toString().toStdString());
}

void CVexloDlg::ShowIdleSource()
{
    idleLights_->ApplyTexts(TextsIn(LanguageIndex()));
}

// A request for the icon already shown is skipped, and one made before OnInitDialog is dropped,
// since there is no tray yet.
void CVexloDlg::RequestTrayIcon(int iconId)
{
    if (tray_ && tray_->iconId() != iconId)
        tray_->SetIcon(iconId);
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
    prompts_->ShowDefaultMatrixNote();
}

void CVexloDlg::closeEvent(QCloseEvent* event)
{
    // Alt+F4 and the system close request hide the window; the program stays in the tray.
    event->ignore();
    // The exit sequence hides the window itself, so a close request during it changes nothing.
    if (!exit_->Running())
        HideToTray();
}

void CVexloDlg::OnOK()
{
    if (session_)
        session_->Transfer().ApplyChanges();
    HideToTray();
}

// Hides without telling the session to drop its edits; only OnOK applies them.
void CVexloDlg::OnCancel()
{
    HideToTray();
}

// Lets go of the old session's observer first, so it stops calling signals_. Null detaches, and
// the views are then given null too. The window owns neither pointer: a session must be detached
// before it is destroyed, as the next attach and the destructor still call it.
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
    firstUse_.SetSession(session_);
    editHistory_->SetSession(session_);
}

void CVexloDlg::OpenButtonMenu()
{
    // Built anew at each opening, so the texts are in the current language. The menu is local and
    // exec blocks until it closes; the undo and redo actions and the language menu are only lent
    // to it and live on.
    QMenu menu(this);
    menu.setToolTipsVisible(true);
    menu.addAction(Text(settings::textkey::MENU_1), this, [this] { OnCommand(ID_MENU_RESTORE); });
    menu.addAction(Text(settings::textkey::MENU_2), this, [this] { OnCommand(ID_MENU_BACKUP); });
    menu.addAction(
        Text(settings::textkey::MENU_IMPORT_TEXT), this, [this] { OnCommand(ID_MENU_IMPORT_TEXT); });
    menu.addAction(
        Text(settings::textkey::MENU_EXPORT_TEXT), this, [this] { OnCommand(ID_MENU_EXPORT_TEXT); });
    menu.addAction(
        Text(settings::textkey::SAFETY_RESTORE_MENU), this, [this] { OnCommand(ID_MENU_RESTORE_FIRST); });
    // The report reads through the link's backend, so without a link the item is left out.
    if (deviceLink_)
        menu.addAction(Text(settings::textkey::MENU_SAVE_REPORT), this,
            [this] { SaveBugReport(*prompts_, *env_.texts, deviceLink_->Backend()); });
    menu.addSeparator();
    editHistory_->Refresh();
    menu.addAction(editHistory_->UndoAction());
    menu.addAction(editHistory_->RedoAction());
    menu.addSeparator();
    menu.addMenu(languageMenu_);
    menu.addAction(Text(settings::textkey::TRAY_ABOUT), this, [this] { OnCommand(IDM_ABOUTBOX); });
    menu.exec(QCursor::pos());
}

// Called from the constructor's initialiser list, while the window is still being built. The
// lambda only keeps the pointer, so the handler must not be called before the constructor is done.
MainWindowEnv CVexloDlg::WithOwnHelp(MainWindowEnv env, CVexloDlg* window)
{
    if (!env.openHelp)
        env.openHelp = [window] { window->ShowHelp(); };
    return env;
}

// The help window is made at the first call and used again. The language is asked each time, so a
// help window made earlier still shows the page of the current one.
void CVexloDlg::ShowHelp()
{
    if (!help_)
        help_ = new HelpWindow(*env_.texts, env_.openUrl, this);
    help_->ShowPage(HelpPageFor(env_.helpFolder, LanguageIndex()), LanguageIndex());
}

// The first id says what is edited, the second which button the editor is placed by. A key button
// gives its own id twice; the macro-only entry is placed by IDC_MACRO.
void CVexloDlg::OpenKeyEditor(int controlId, int anchorControlId)
{
    firstUse_.OpenKeyEditor(controlId, Button(anchorControlId), session_);
}

void CVexloDlg::RunFirmwareCheck()
{
    // Tested when the check runs, not when it was asked for: the delayed call from WM_SHOW_MAIN
    // may find the link gone or the exit begun.
    if (deviceLink_ && !exit_->Running())
        firmwareNotice_->Check(
            *deviceLink_, *prompts_, env_.store, env_.helpFolder, TextsIn(LanguageIndex()));
}

} // namespace vexlo::ui
