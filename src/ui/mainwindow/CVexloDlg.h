#pragma once
#include "session/SessionPrompts.h"
#include "session/SessionView.h"
#include "ui/skin/CBaseDialog.h"
#include "ui/skin/CPngButton.h"
#include "ui/tray/CAboutDlg.h"

#include <QImage>
#include <QMap>
#include <QPointer>
#include <QUrl>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <optional>

namespace vexlo::device {
class DeviceLink;
}
namespace vexlo::session {
class ConfigSession;
}
namespace vexlo::settings {
class Texts;
class FrameworkStore;
} // namespace vexlo::settings

namespace vexlo::ui {

class CTrayIcon;

// What the main window needs from the application object.
struct MainWindowEnv {
    QString programFolder;
    QString mainSkinFile;
    QString skinFolder;
    QString helpFolder;
    const settings::Texts* texts = nullptr;
    const settings::FrameworkStore* store = nullptr; // may be null: FlipSetting stays 0
    std::function<int()> languageIndex;
    // Opens the help page (F1, the Help control, the About box).
    std::function<void()> openHelp;
    // Opens a web address.
    std::function<void(const QUrl&)> openUrl;
    // Called by the exit sequence after the window is hidden and the dialogs are closed:
    // closes the single-instance socket. The process then ends with exit code 0.
    std::function<void()> closeInstance;
};

// The program's one main window: a skinned dialog, hidden at start (a tool window until
// first shown), shown by the tray's Open, by WM_SHOW_MAIN and by the first keyboard attach,
// hidden by Cancel, OK, the system close request and the keyboard's removal. It owns the
// tray icon and the About box and runs the exit sequence.
//
// Bound to a configuration session (AttachSession), its profile, Apply, report-rate,
// lighting and key buttons drive the session and show its view state; it answers the
// session's questions with real dialogs.
class CVexloDlg : public CBaseDialog, public session::SessionPrompts {
    Q_OBJECT
public:
    static constexpr int kDialogId = 102;
    // Commands of the button menu (button 1139).
    static constexpr int ID_MENU_RESTORE = 32776;
    static constexpr int ID_MENU_BACKUP = 32777;
    // Timers of the window: progress frames and the lighting preview.
    static constexpr int kProgressIntervalMs = 50;
    static constexpr int kPreviewIntervalMs = 50;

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
    void RequestTrayIcon(int iconId);
    void OnKeyboardTimer(int timerId);
    void AskDefaultMatrix();

    // Binds the window to a session over `link` (both outlive the binding; null unbinds) and
    // shows the session's state. The firmware check uses the link.
    void AttachSession(session::ConfigSession* session, device::DeviceLink* link);
    session::ConfigSession* configSession() const { return session_; }
    // Copies the session's view state onto the controls.
    void RefreshFromSession();
    // A lighting or user-mode control by its skin key (CONTROL_...).
    QWidget* Control(const QString& skinKey) const { return controls_.value(skinKey); }
    QTimer& previewTimer() { return previewTimer_; }
    // Timer 1052: one preview step of the session, shown on the key buttons.
    void OnPreviewTimer();
    int exitCode() const { return exitCode_; }

    // SessionPrompts: modal boxes, file dialogs and a detached program start.
    bool AskYesNo(std::string_view textKey) override;
    void ShowMessage(std::string_view textKey, std::string_view argument = {}, bool topmost = false) override;
    std::optional<std::filesystem::path> ChooseFile(const session::FileChoice& choice) override;
    bool AskOkCancel(std::string_view text, std::string_view caption) override;
    void StartProgram(const session::ProgramStart& program) override;
    void ExitProgram(int exitCode) override;
    void ShowProgress(bool shown) override;
    void CloseEditingDialogs() override;

    bool initialised() const { return initialised_; }
    bool keyboardPresent() const { return keyboardPresent_.load(); }
    int flipSetting() const { return flipSetting_; }
    CPngButton* Button(int controlId) const { return buttons_.value(controlId); }
    CTrayIcon* tray() const { return tray_; }
    CAboutDlg* aboutBox() const { return about_; }
    QMessageBox* noDevicePrompt() const { return noDevicePrompt_; }
    const std::array<QImage, 4>& statePictures() const { return pictures_; }
    bool exiting() const { return exiting_; }

signals:
    // The exit sequence has run: the application ends with exit code 0.
    void exitRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void LoadPictures();
    void PlaceButtons();
    void PlaceControls();
    void ApplyFlip();
    void PlaceArrows();
    void OnLanguageChanged(int index);
    void OpenMain();
    void OpenAbout();
    void ExitSequence();
    void SetTrayIcon(int iconId);
    QString Text(const char* key, int index) const;
    QString Text(std::string_view key) const;
    int LanguageIndex() const;
    // Session bindings.
    void BindLightingControls();
    void OnLightingCommand(int id);
    void RefreshLighting();
    void RefreshKeyButtons();
    void SetPicture(const char* skinKey, const std::string& file);
    void SetVisible(const QString& skinKey, bool visible);
    void OpenButtonMenu();
    void RunFirmwareCheck();
    void NextProgressFrame();

    MainWindowEnv env_;
    std::array<QImage, 4> pictures_;
    QImage arrowPicture_;
    QMap<int, CPngButton*> buttons_;
    QMap<QString, QWidget*> controls_;
    CTrayIcon* tray_ = nullptr;
    QPointer<CAboutDlg> about_;
    QPointer<QMessageBox> noDevicePrompt_;
    QUrl link_;
    int shownTrayIcon_ = 0;
    int flipSetting_ = 0;
    bool initialised_ = false;
    bool exiting_ = false;
    std::atomic<bool> keyboardPresent_ { false };

    session::ConfigSession* session_ = nullptr;
    device::DeviceLink* deviceLink_ = nullptr;
    QMap<QString, QPixmap> skinPictures_;
    std::vector<session::KeyButtonView> shownKeys_;
    QTimer previewTimer_;
    QTimer progressTimer_;
    int progressFrame_ = 0;
    bool firmwareChecked_ = false;
    int exitCode_ = 0;
};

} // namespace vexlo::ui
