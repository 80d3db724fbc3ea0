// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "ui/common/TextLookup.h"
#include "ui/profiles/CVexlo_DlgProfile.h"

#include <QMenu>
#include <QObject>
#include <functional>

namespace vexlo::session {
class ConfigSession;
}

namespace vexlo::ui {

class MainWidgets;
class SessionSignals;

// The profile manager button (1005) and what hangs on it: a click opens the profile
// manager modally; its drop-down arrow, a right click, command 1009 and the tray's
// "Profiles" submenu show the profile popup menu (default profile, separator, the three
// profiles, the active one checked), whose commands 9000..9200 switch the keyboard's profile
// through the session, and after them the item that asks for the automatic switching rules.
// The menu exists from the start and follows the session's profile notices; the dialog is
// made at its first use. The window's thread only.
class ProfileManagerView : public QObject {
    Q_OBJECT
public:
    static constexpr int IDC_PROFILE_MENU = 1009;

    ProfileManagerView(
        MainWidgets& widgets, SessionSignals& changes, QWidget& window, ProfileDialogEnv dialogEnv);

    // The session shown and driven (null: none; the menu stays as it is).
    void SetSession(session::ConfigSession* session);
    // Rebuilds the menu from the session's profile menu.
    void RefreshMenu();
    // 1005 opens the manager, 1009 shows the menu at the mouse, 9000..9200 switch. Returns
    // false for other commands.
    bool OnCommand(int id);

    QMenu& Menu() { return menu_; }
    // The text of the item that asks for the automatic switching rules.
    void SetRulesItemText(const QString& text);
    // The menu's title (also the name of the button's drop-down arrow) and its rules item,
    // in the language `text` reads.
    void ApplyTexts(const TextLookup& text);
    // The profile manager dialog, made at the first call.
    CVexlo_DlgProfile& Dialog();
    // Called with the dialog once it is made (the window joins it to its open dialogs).
    void SetDialogMadeHandler(std::function<void(CVexlo_DlgProfile&)> handler)
    {
        dialogMade_ = std::move(handler);
    }

signals:
    // The menu's automatic switching rules item was chosen.
    void rulesRequested();

private:
    MainWidgets& widgets_;
    session::ConfigSession* session_ = nullptr;
    QMenu menu_;
    QAction* rulesItem_ = nullptr; // made with the menu's first items
    QString rulesItemText_;
    SessionSignals& changes_;
    QWidget& window_;
    ProfileDialogEnv dialogEnv_;
    CVexlo_DlgProfile* dialog_ = nullptr;
    std::function<void(CVexlo_DlgProfile&)> dialogMade_;
};

} // namespace vexlo::ui
