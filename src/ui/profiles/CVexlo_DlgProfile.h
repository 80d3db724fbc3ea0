// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "ui/skin/CBaseDialog.h"

#include <QImage>
#include <QString>
#include <array>
#include <functional>

namespace vexlo::session {
class ProfileManager;
}
namespace vexlo::settings {
class Texts;
}

namespace vexlo::ui {

class CPngButton;
class ReportList;
class SkinCaptions;
class SessionSignals;

// What the profile manager needs from the main window.
struct ProfileDialogEnv {
    QString programFolder; // holds "Skins/Profile_normal.jpg" and the other state pictures
    QString skinFile; // "Skins/Profile.ini"
    QString skinFolder;
    const settings::Texts* texts = nullptr; // null: "#Error"
    std::function<int()> languageIndex;
    std::function<void()> openHelp; // F1
};

// The profile manager (dialog 131): the list of the keyboard's three profiles and of added
// profile files, with the active one checked, and Load, Add, Delete, Apply, OK and Cancel.
// It shows the session's ProfileManager and forwards its buttons there; file dialogs are
// the session's prompts. Created with the main window and kept for the run; each opening is
// modal over the main window and starts from the keyboard's profiles. The window's thread only.
class CVexlo_DlgProfile : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 131;
    static constexpr int IDC_PROGRAM_LIST = 1007;
    static constexpr int IDC_LOAD = 1008;
    static constexpr int IDC_ADD = 1010;
    static constexpr int IDC_DELETE = 1011;
    static constexpr int IDC_APPLY = 1012;
    static constexpr int IDC_OK = 1;
    static constexpr int IDC_CANCEL = 2;

    CVexlo_DlgProfile(ProfileDialogEnv env, SessionSignals& changes, QWidget* parent);

    // The profile manager shown and driven (null: none; the list stays empty).
    void SetManager(session::ProfileManager* manager);

    // Skin, pictures (once per run), placement, then the session lists the profiles.
    void OnInitDialog() override;
    // Initialises and shows the dialog modal over its parent; returns at once.
    void OpenModal();
    // OK: Apply, then close. Cancel: close without applying.
    void OnOK() override;
    void OnCancel() override;
    // Runs OnCancel when the dialog is showing (keyboard removed, exit).
    void CloseIfOpen();
    // Sets the button texts and the caption again.
    void OnLanguageChanged(int languageIndex);
    // A button's command (Load, Add, Delete, Apply, OK, Cancel); others are ignored.
    void OnCommand(int controlId);

    ReportList* List() const { return list_; }
    CPngButton* Button(int controlId) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Escape and the window's close: rows not applied yet are dropped only when the user says
    // so. The Cancel button drops them without a question.
    void reject() override;

private:
    void LoadPictures();
    void PlaceControls();
    // Copies the manager's rows, selection and Apply state onto the list and the buttons.
    void Refresh();
    QString Text(std::string_view key, int languageIndex) const;

    ProfileDialogEnv env_;
    session::ProfileManager* manager_ = nullptr;
    ReportList* list_;
    SkinCaptions* captions_ = nullptr; // the heading, made with the controls
    std::array<CPngButton*, 6> buttons_ {};
    std::array<QImage, 3> pictures_; // normal, hover, pressed
    bool picturesLoaded_ = false;
    bool applyPlaced_ = false; // its skin key exists
    bool refreshing_ = false;
};

} // namespace vexlo::ui
