#pragma once
#include "session/SessionView.h"

#include <QObject>
#include <QTimer>
#include <vector>

namespace vexlo::session {
class ConfigSession;
}

namespace vexlo::ui {

class MainWidgets;
class SessionSignals;

// The buttons of the on-screen keyboard: shows the session's key-button views (colour
// overlays, assignment face, tool tips) when the session names them changed, setting only
// what differs from what is shown, and runs the lighting preview timer. The window's
// thread only.
class KeyButtonsView : public QObject {
    Q_OBJECT
public:
    static constexpr int kPreviewIntervalMs = 50;

    KeyButtonsView(MainWidgets& widgets, SessionSignals& changes, QObject* parent);

    // The session whose key buttons are shown (null: none); shows all of them.
    void SetSession(session::ConfigSession* session);
    void Refresh();
    // A click on a key button: painted or (later) edited by the session. Returns false when
    // the control is no key button.
    bool OnCommand(int controlId);

    // Timer 1052: one preview step of the session while the lighting panel is on.
    QTimer& PreviewTimer() { return previewTimer_; }
    void OnPreviewTimer();

private:
    MainWidgets& widgets_;
    session::ConfigSession* session_ = nullptr;
    std::vector<session::KeyButtonView> shown_;
    QTimer previewTimer_;
};

} // namespace vexlo::ui
