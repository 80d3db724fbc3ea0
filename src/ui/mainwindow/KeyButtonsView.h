// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "session/SessionView.h"
#include "ui/mainwindow/MainControls.h"

#include <QImage>
#include <QObject>
#include <QTimer>
#include <array>
#include <vector>

namespace vexlo::session {
class ConfigSession;
}

namespace vexlo::ui {

class KeyColourLayer;
class MainWidgets;
class SessionSignals;

// The buttons of the on-screen keyboard: shows the session's key-button views (colour
// overlays, assignment face, tool tips) when the session names them changed, setting only
// what differs from what is shown, and runs the lighting preview timer while the window is
// shown (hidden, nobody sees it; it goes on from the same animation state). Key colours are
// shown by one KeyColourLayer above the buttons, blended over the keys' pictures. A click
// that asks for the key editor is passed on as editorRequested; the clicked key stays lit
// while the editor is open. The window's thread only.
class KeyButtonsView : public QObject {
    Q_OBJECT
public:
    static constexpr int kPreviewIntervalMs = 50;

    // pictures: the window's state pictures, which the key buttons are cut from.
    KeyButtonsView(MainWidgets& widgets, SessionSignals& changes,
        const std::array<QImage, kMainPictureCount>& pictures, QObject* parent);

    // The session whose key buttons are shown (null: none); shows all of them.
    void SetSession(session::ConfigSession* session);
    void Refresh();
    // A click on a key button: painted by the session, or editorRequested. Returns false
    // when the control is no key button.
    bool OnCommand(int controlId);

    // Timer 1052: one preview step of the session while the lighting panel is on.
    QTimer& PreviewTimer() { return previewTimer_; }
    void OnPreviewTimer();
    // Runs the preview timer while the window is shown and stops it while it is hidden or
    // minimised.
    void SetWindowShown(bool shown);

signals:
    // The key editor should open for the key button.
    void editorRequested(int controlId);

private:
    void ShowEditedKey(int controlId);
    void OnKeyEditorChanged();

    MainWidgets& widgets_;
    const std::array<QImage, kMainPictureCount>& pictures_;
    int editedKey_ = 0; // the key button lit while the editor is open, 0: none
    session::ConfigSession* session_ = nullptr;
    std::vector<session::KeyButtonView> shown_;
    QTimer previewTimer_;
    KeyColourLayer* colourLayer_ = nullptr; // made with the first key shown; owned by the window
};

} // namespace vexlo::ui
