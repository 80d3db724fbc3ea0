// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <QTimer>

namespace vexlo::session {
class ConfigSession;
}

namespace vexlo::ui {

class MainWidgets;
class SessionSignals;

// The profile bar of the main window: the three profile buttons, the profile manager
// button's caption, Apply with its progress indicator, and reset to default. Forwards their
// clicks to the session and shows its profile and apply state when the session names them
// changed. The window's thread only.
class ProfileBarView : public QObject {
    Q_OBJECT
public:
    static constexpr int kProgressIntervalMs = 50;

    ProfileBarView(MainWidgets& widgets, SessionSignals& changes, QObject* parent);

    // The session whose state is shown (null: none); shows all of it.
    void SetSession(session::ConfigSession* session);
    void RefreshProfiles();
    void RefreshApplyState();
    // A click on a profile button, Apply or reset to default. Returns false for other controls.
    bool OnCommand(int controlId);
    // The progress indicator of Apply: shown (frames every 50 ms) or hidden.
    void ShowProgress(bool shown);
    void StopProgress() { progressTimer_.stop(); }

private:
    void NextProgressFrame();

    MainWidgets& widgets_;
    session::ConfigSession* session_ = nullptr;
    QTimer progressTimer_;
    int progressFrame_ = 0;
};

} // namespace vexlo::ui
