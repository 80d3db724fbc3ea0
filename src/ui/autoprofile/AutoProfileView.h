// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QAction>
#include <QObject>
#include <QPointer>

#include "ui/autoprofile/AutoProfileController.h"
#include "ui/autoprofile/AutoProfileDialog.h"

namespace vexlo::session {
class ConfigSession;
}

namespace vexlo::ui {

class SessionSignals;

// Automatic profile switching in the window: the focus controller, the tray's checkable
// "Automatic profile switching" item, and the rules dialog (made on first opening). The
// item follows the session's setting and stores a change at once. The window's thread only.
class AutoProfileView : public QObject {
    Q_OBJECT
public:
    // `text` gives the texts of the tray item and the dialogs in the window's language.
    AutoProfileView(SessionSignals& changes, QWidget& window, TextLookup text);

    void SetSession(session::ConfigSession* session);
    // Shows the rules dialog (raises it when open).
    void OpenRules();
    // Sets the texts again (the window's language changed).
    void ApplyTexts();

    AutoProfileController& Controller() { return controller_; }
    QAction& TrayAction() { return trayAction_; }
    AutoProfileDialog* Dialog() const { return dialog_; }

private:
    void Refresh();

    SessionSignals& changes_;
    QWidget& window_;
    TextLookup text_;
    session::ConfigSession* session_ = nullptr;
    AutoProfileController controller_;
    QAction trayAction_;
    QPointer<AutoProfileDialog> dialog_;
    bool switchingOn_ = false; // as last told to the controller (it loads the KWin script)
};

} // namespace vexlo::ui
