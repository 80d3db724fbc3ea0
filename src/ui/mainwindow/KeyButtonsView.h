// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "session/SessionView.h"
#include "ui/mainwindow/MainControls.h"

#include <QImage>
#include <QObject>
#include <QPointer>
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
// what differs from what is shown, and runs the lighting preview timer only while someone can
// see the preview: the window shown and not minimised, no cover (the no-keyboard panel) over
// it, and the lighting panel on. Stopped, nothing wakes the program for it; started again,
// it shows the frame after the last one shown at once and goes on from there. Key colours are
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
    // The window is shown and not minimised (true) or hidden or minimised (false).
    void SetWindowShown(bool shown);
    // Follows the window's showing, hiding and minimising, and a widget that hides the keys
    // while it is shown (the no-keyboard panel).
    void Watch(QWidget* window, QWidget* cover);
    // Preview steps the view took by itself (timer and restart) so far.
    int PreviewFrames() const { return previewFrames_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // The key editor should open for the key button.
    void editorRequested(int controlId);

private:
    // Starts or stops the preview timer as the conditions above say.
    void UpdatePreviewTimer();
    void ShowEditedKey(int controlId);
    void OnKeyEditorChanged();

    MainWidgets& widgets_;
    const std::array<QImage, kMainPictureCount>& pictures_;
    int editedKey_ = 0; // the key button lit while the editor is open, 0: none
    session::ConfigSession* session_ = nullptr;
    std::vector<session::KeyButtonView> shown_;
    QTimer previewTimer_;
    bool windowShown_ = false;
    QPointer<QWidget> window_;
    QPointer<QWidget> cover_;
    int previewFrames_ = 0;
    KeyColourLayer* colourLayer_ = nullptr; // made with the first key shown; owned by the window
};

} // namespace vexlo::ui
