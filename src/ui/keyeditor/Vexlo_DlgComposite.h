// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "ui/keyeditor/CompositeControls.h"
#include "ui/keyeditor/MacroPageView.h"
#include "ui/skin/CBaseDialog.h"

#include <QRect>
#include <filesystem>
#include <functional>
#include <optional>

namespace vexlo::session {
class ConfigSession;
class RecorderClock;
} // namespace vexlo::session
namespace vexlo::settings {
class Texts;
class FrameworkStore;
} // namespace vexlo::settings

namespace vexlo::ui {

class CPngButton;
class CompositeWidgets;
class InputEventClock;
class KeyCaptureField;
class KeyCaptureGrab;
class MacroRecordGrab;
class SessionSignals;

// What the key editor needs from the main window.
struct CompositeEnv {
    QString programFolder; // the state pictures are its "Skins/..." files
    QString skinFile; // Composite.ini
    QString skinFolder;
    const settings::Texts* texts = nullptr; // null: every text "#Error"
    const settings::FrameworkStore* store = nullptr; // the on-screen keyboard setting; null: defaults
    std::function<int()> languageIndex;
    std::function<void()> openHelp; // F1
    // The program's input-event clock, which must outlive the editor; null: the editor's own.
    InputEventClock* clock = nullptr;
};

// The composite key editor (dialog 134): a skinned dialog modal to the main window that shows
// the session's KeyEditor and hands its buttons, lists and captured keys to it. It lives as
// long as the main window and is opened once per key click; opening returns at once. On the
// single-key page in keyboard mode it captures one key each time its key field is focused or
// clicked (KeyCaptureField), so Tab and Escape can be chosen yet never trap the user.
class Vexlo_DlgComposite : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 134;

    Vexlo_DlgComposite(CompositeEnv env, SessionSignals& changes, QWidget* mainWindow);
    ~Vexlo_DlgComposite() override;

    // The session whose key editor is shown (null: none; nothing opens).
    void SetSession(session::ConfigSession* session);

    // Opens the editor for a main-window button whose screen rectangle is `anchor` and shows
    // it beside the button (centred for the macro-only mode) without waiting for it to close.
    // Returns -1 when the button has no entry, no session is bound or the editor is open
    // already; otherwise the entry index.
    int OpenForControl(int controlId, const QRect& anchor);
    // Cancels the editor when it is open (the keyboard went away, the program ends).
    void CloseIfOpen();
    // WM_LANGUAGE_CHANGED: sets every text again in the language of `index`.
    void OnLanguageChanged(int index);

    // Controls by id, for the window tests; null before the first opening.
    CPngButton* Button(int controlId) const;
    QWidget* Control(int controlId) const;
    // The time line of the program's input events, on which the session's macro recorder
    // measures pauses: the clock it was given, or its own, which lives as long as the editor.
    const session::RecorderClock& EventClock() const;
    // The on-screen keyboard program found at the last opening; nullopt when none is installed.
    const std::optional<std::filesystem::path>& OnScreenKeyboard() const { return onScreenKeyboard_; }

    void OnInitDialog() override;

protected:
    void OnOK() override;
    void OnCancel() override;
    // Escape and the window's close: edits not applied yet are dropped only when the user
    // says so. The Cancel button drops them without a question.
    void reject() override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void SkinForMode(bool macroOnly);
    void FillLists(int index);
    void ApplyTexts(int index);
    void Refresh();
    void UpdateCapture();
    void StopCapture();
    bool Recording() const;
    void OnButton(int controlId);
    void OnListChosen(int controlId, int index);
    void StartOnScreenKeyboard();
    void Finish(bool accepted);
    QString Text(std::string_view key, int index) const;
    int LanguageIndex() const;

    CompositeEnv env_;
    session::ConfigSession* session_ = nullptr;
    CompositeWidgets* widgets_;
    PictureSet maskSet_ = PictureSet::Key;
    MacroPageView* macroPage_;
    KeyCaptureGrab* grab_ = nullptr;
    KeyCaptureField* captureField_ = nullptr; // exists once the controls are built
    MacroRecordGrab* recordGrab_ = nullptr;
    InputEventClock* clock_ = nullptr;
    std::optional<std::filesystem::path> onScreenKeyboard_;
};

} // namespace vexlo::ui
