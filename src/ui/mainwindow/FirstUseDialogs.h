// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "ui/keyeditor/Vexlo_DlgComposite.h"

#include <QPointer>
#include <QUrl>

namespace vexlo::ui {

class CAboutDlg;
class OpenDialogs;

// The dialogs the main window makes at their first use: the key editor, opened beside the
// control that asked for it, and the About box. Both join the window's open dialogs (closed
// at exit and on the keyboard's removal, told of language changes). The program's input-event
// clock, which the key editor's macro recorder reads, lives here from the start. The window's
// thread only.
class FirstUseDialogs {
public:
    // env.clock is ignored: the clock is made here, as a child of `window`.
    FirstUseDialogs(QWidget& window, CompositeEnv env, SessionSignals& changes, OpenDialogs& dialogs);
    ~FirstUseDialogs();
    FirstUseDialogs(const FirstUseDialogs&) = delete;
    FirstUseDialogs& operator=(const FirstUseDialogs&) = delete;

    // The key editor over `session`, made at the first call.
    Vexlo_DlgComposite* KeyEditor(session::ConfigSession* session);
    // The session changed: the key editor (when made) works on the new one.
    void SetSession(session::ConfigSession* session);
    // Opens the key editor for controlId beside `anchor` (null: beside the window).
    void OpenKeyEditor(int controlId, const QWidget* anchor, session::ConfigSession* session);
    // Shows the About box (made at the first call, with the skin's link) and raises it.
    void OpenAbout(const QUrl& link);
    // Deletes the About box (exit, the window's end); the next OpenAbout makes it again.
    void CloseAbout();
    CAboutDlg* About() const { return about_; }
    const InputEventClock& EventClock() const { return *clock_; }

private:
    QWidget& window_;
    CompositeEnv env_;
    SessionSignals& signals_;
    OpenDialogs& dialogs_;
    InputEventClock* clock_;
    Vexlo_DlgComposite* keyEditor_ = nullptr;
    QPointer<CAboutDlg> about_;
};

} // namespace vexlo::ui
