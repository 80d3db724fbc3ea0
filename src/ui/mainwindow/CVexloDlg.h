// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "device/HidBackend.h"
#include "ui/common/OpenDialogs.h"
#include "ui/common/SessionSignals.h"
#include "ui/common/TextLookup.h"
#include "ui/common/WindowPrompts.h"
#include "ui/mainwindow/BackupCommands.h"
#include "ui/mainwindow/FirstUseDialogs.h"
#include "ui/skin/CBaseDialog.h"
#include "ui/skin/CPngButton.h"
#include "ui/tray/CAboutDlg.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace vexlo::device {
class DeviceLink;
}
namespace vexlo::session {
class ConfigSession;
class RecorderClock;
} // namespace vexlo::session
namespace vexlo::settings {
class Texts;
class FrameworkStore;
} // namespace vexlo::settings

namespace vexlo::ui {

class AutoProfileView;
class OtherProgramsWatch;
class HelpWindow;
class IdleLightsView;
class SdkServerView;
class CTrayIcon;
class FirmwareNotice;
class QtTextsLanguage;
class SkinCaptions;
class FlipView;
class LanguageMenu;
class InputEventClock;
class Vexlo_DlgComposite;
class KeyButtonsView;
class LightingPanelView;
class MainWidgets;
class NoKeyboardPanel;
class ProfileBarView;
class EditHistoryView;
class ExitSequence;
class ProfileManagerView;

// What the main window needs from the application object.
struct MainWindowEnv {
    QString programFolder;
    QString mainSkinFile;
    QString skinFolder;
    QString helpFolder;
    const settings::Texts* texts = nullptr;
    const settings::FrameworkStore* store = nullptr; // may be null: FlipSetting stays 0
    std::function<int()> languageIndex;
    // The language choice of the language menu (none: the menu offers nothing to choose).
    std::function<uint32_t()> chosenLanguage;
    std::function<bool(uint32_t)> chooseLanguage;
    // The file the last chooseLanguage failed to write and why, for the message.
    std::function<std::pair<std::filesystem::path, std::error_code>()> chooseLanguageError;
    // Opens the help page (F1, the Help control, the About box); empty: the window's own
    // help window shows it.
    std::function<void()> openHelp;
    // Opens a web address; false when no browser could be started.
    std::function<bool(const QUrl&)> openUrl;
    // The project's home page (the home button, the link); empty: the build names none, and
    // both open the help instead.
    QUrl homePage;
    // Whether a tray shows the program's icon now; empty: the desktop is asked.
    std::function<bool()> trayAvailable;
    // Called by the exit sequence after the window is hidden and the dialogs are closed:
    // closes the single-instance socket. The process then ends with exit code 0.
    std::function<void()> closeInstance;
};

// The program's one main window: a skinned dialog, hidden at start (a tool window until
// first shown), shown by the tray's Open and left click, by WM_SHOW_MAIN (a second start, the
// first keyboard attach, or a start by the user that finds no keyboard), hidden by Cancel,
// OK, the system close request and the keyboard's removal. While no keyboard is attached it
// shows why and what to do instead of its controls. Without a tray it never hides into
// nothing: it minimises instead and stays shown at the keyboard's removal. It owns the tray
// icon, the About box and the list of open dialogs, and runs the exit sequence. Every
// WM_SHOW_MAIN checks the keyboard's firmware, on the next pass of the event loop.
//
// The shell builds its controls from MainControls(), handles window messages and its own
// commands, and hands the rest to its views (profile bar, lighting panel, key buttons),
// which show the session bound with AttachSession as its change notices name.
class CVexloDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 102;
    // Commands of the button menu (button 1139).
    static constexpr int ID_MENU_RESTORE = backupcommand::ID_MENU_RESTORE;
    static constexpr int ID_MENU_BACKUP = backupcommand::ID_MENU_BACKUP;
    static constexpr int ID_MENU_EXPORT_TEXT = backupcommand::ID_MENU_EXPORT_TEXT;
    static constexpr int ID_MENU_IMPORT_TEXT = backupcommand::ID_MENU_IMPORT_TEXT;
    static constexpr int ID_MENU_RESTORE_FIRST = backupcommand::ID_MENU_RESTORE_FIRST;

    explicit CVexloDlg(MainWindowEnv env, QWidget* parent = nullptr);
    ~CVexloDlg() override;

    // The window's initialisation: skin, pictures, buttons, texts, tool-window style, tray,
    // then WM_INIT_DONE posted and WM_LANGUAGE_CHANGED sent to itself.
    void OnInitDialog() override;

    // A window message: the numbers and tags of WindowMessages.h. A message with another
    // tag than its own is ignored. Returns true when handled. Call on the window's thread;
    // PostMessage may be called from any thread.
    bool SendMessage(uint32_t message, uint32_t wParam, int64_t lParam = 0);
    void PostMessage(uint32_t message, uint32_t wParam, int64_t lParam = 0);
    // Menu and control commands (tray menu ids, control ids).
    void OnCommand(int id);

    // Reports of the device link, on the window's thread (PresenceBridge carries them):
    // presence, the tray icon to show, the keyboard's own event timers, and the box about
    // an unreadable factory key map.
    void ReportKeyboardPresence(bool attached);
    // Why the last scan attached no keyboard (device/PresenceSink.h), shown while none is.
    void ReportKeyboardNotFound(device::OpenFailure reason, const QString& path);
    // After the keyboard's removal: hides the window when a tray can bring it back.
    void HideForRemoval();
    // Hides the window when a tray shows the icon, else minimises it.
    void HideToTray();
    bool TrayAvailable() const;
    // The idle item's tool tip names the idle source in use.
    void ShowIdleSource();
    void RequestTrayIcon(int iconId);
    void OnKeyboardTimer(int timerId);
    void AskDefaultMatrix();

    // What the session asks of the window: give these to the session. SetPrompts replaces
    // them (a scripted variant in tests) before a session is made over them.
    WindowPrompts& Prompts() { return *prompts_; }
    void SetPrompts(std::unique_ptr<WindowPrompts> prompts);

    // Binds the window to a session over `link` (both outlive the binding; null unbinds) and
    // shows the session's state; its change notices then refresh the views. The firmware
    // check uses the link.
    void AttachSession(session::ConfigSession* session, device::DeviceLink* link);
    session::ConfigSession* configSession() const { return session_; }
    // Shows the whole state of the session on every view.
    void RefreshFromSession();
    // A control by its skin key (CONTROL_..., COLOR_...); a button by its control id.
    QWidget* Control(const QString& skinKey) const;
    CPngButton* Button(int controlId) const;
    QTimer& previewTimer();
    // Timer 1052: one preview step of the session, shown on the key buttons.
    void OnPreviewTimer();
    int exitCode() const { return exitCode_; }

    bool initialised() const { return initialised_; }
    bool keyboardPresent() const { return keyboardPresent_.load(); }
    int flipSetting() const;
    CTrayIcon* tray() const { return tray_; }
    CAboutDlg* aboutBox() const { return firstUse_.About(); }
    // The help window, made when help is first asked for.
    HelpWindow* helpWindow() const { return help_; }
    // The key editor, made at its first use.
    Vexlo_DlgComposite* keyEditor() { return firstUse_.KeyEditor(session_); }
    // The time line of the program's input events, for the session's macro recorder.
    const session::RecorderClock& EventClock() const;
    NoKeyboardPanel* noKeyboardPanel() const { return noKeyboard_; }
    ProfileManagerView& profileManager() const { return *profileManager_; }
    // The cards' names over the background; null before the window is made.
    const SkinCaptions* captions() const { return captions_; }
    AutoProfileView& autoProfile() const { return *autoProfile_; }
    IdleLightsView& idleLights() const { return *idleLights_; }
    // The "Language" submenu of the button menu and of the tray menu.
    LanguageMenu& languageMenu() const { return *languageMenu_; }
    SdkServerView& sdkServer() const { return *sdkServer_; }
    FirmwareNotice* firmwareNotice() const { return firmwareNotice_; }
    // The dialogs closed at exit and on the keyboard's removal, told of language changes.
    OpenDialogs& dialogs() { return dialogs_; }
    const std::array<QImage, 4>& statePictures() const { return pictures_; }
    bool exiting() const;

signals:
    // The exit sequence has run: the application ends with exit code 0.
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    // While no keyboard is attached, Tab goes round the buttons above the no-keyboard panel
    // only: the controls under it cannot be seen.
    bool focusNextPrevChild(bool next) override;
    // The preview runs only while the window can be seen.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void LoadPictures();
    void PlaceButtons();
    void OnLanguageChanged(int index);
    // Stores the language menu's choice; a choice that cannot be stored is said with its cause.
    bool ChooseLanguage(uint32_t languageId);
    void OpenMain();
    // Without a help handler of the caller's, help shows in the window's own help window.
    static MainWindowEnv WithOwnHelp(MainWindowEnv env, CVexloDlg* window);
    void ShowHelp();
    QString Text(std::string_view key, int index) const;
    QString Text(std::string_view key) const;
    // Texts in the language `index` (a language change passes it to every view).
    TextLookup TextsIn(int index) const;
    int LanguageIndex() const;
    void OpenButtonMenu();
    void RunFirmwareCheck();
    void OpenKeyEditor(int controlId, int anchorControlId);
    void OpenWebAddress(const QUrl& address);
    void ShowNoKeyboardState();
    std::vector<QWidget*> ButtonsAboveNoKeyboard() const;

    MainWindowEnv env_;
    std::array<QImage, 4> pictures_;
    QImage arrowPicture_;
    MainWidgets* widgets_ = nullptr;
    SessionSignals signals_;
    std::unique_ptr<WindowPrompts> prompts_;
    OpenDialogs dialogs_;
    FirstUseDialogs firstUse_;
    ProfileBarView* profileBar_ = nullptr;
    EditHistoryView* editHistory_ = nullptr;
    ProfileManagerView* profileManager_ = nullptr;
    AutoProfileView* autoProfile_ = nullptr;
    IdleLightsView* idleLights_ = nullptr;
    OtherProgramsWatch* otherPrograms_ = nullptr;
    LanguageMenu* languageMenu_ = nullptr;
    SdkServerView* sdkServer_ = nullptr;
    FirmwareNotice* firmwareNotice_ = nullptr;
    QtTextsLanguage* qtTexts_ = nullptr; // Qt's own texts in the window's language
    HelpWindow* help_ = nullptr;
    SkinCaptions* captions_ = nullptr; // the cards' names, made with the controls
    LightingPanelView* lightingPanel_ = nullptr;
    KeyButtonsView* keyButtons_ = nullptr;
    FlipView* flip_ = nullptr;
    CTrayIcon* tray_ = nullptr;
    NoKeyboardPanel* noKeyboard_ = nullptr;
    ExitSequence* exit_ = nullptr;
    QUrl link_;
    bool initialised_ = false;
    bool openWhenInitialised_ = false;
    std::atomic<bool> keyboardPresent_ { false };

    session::ConfigSession* session_ = nullptr;
    device::DeviceLink* deviceLink_ = nullptr;
    int exitCode_ = 0;
};

} // namespace vexlo::ui
