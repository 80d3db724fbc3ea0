// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/FirstUseDialogs.h"

#include "ui/common/OpenDialogs.h"
#include "ui/keyeditor/InputEventClock.h"
#include "ui/tray/CAboutDlg.h"
#include "ui/widgets/LinkLabel.h"

namespace vexlo::ui {

FirstUseDialogs::FirstUseDialogs(
    QWidget& window, CompositeEnv env, SessionSignals& changes, OpenDialogs& dialogs)
    : window_(window)
    , env_(std::move(env))
    , signals_(changes)
    , dialogs_(dialogs)
    , clock_(new InputEventClock(&window))
{
    // Replaces whatever clock the caller passed. It must happen before KeyEditor hands env_ to the
    // dialog.
    env_.clock = clock_;
}

FirstUseDialogs::~FirstUseDialogs()
{
    // The box is created without a parent argument, so it is deleted here.
    CloseAbout();
}

Vexlo_DlgComposite* FirstUseDialogs::KeyEditor(session::ConfigSession* session)
{
    // The session argument counts only at creation; later calls return the existing editor
    // unchanged, and SetSession is what moves it to another session.
    if (!keyEditor_) {
        keyEditor_ = new Vexlo_DlgComposite(env_, signals_, &window_);
        keyEditor_->SetSession(session);
        dialogs_.Join(*keyEditor_, DialogRank::KeyEditor);
    }
    return keyEditor_;
}

void FirstUseDialogs::SetSession(session::ConfigSession* session)
{
    if (keyEditor_)
        keyEditor_->SetSession(session);
}

void FirstUseDialogs::OpenKeyEditor(int controlId, const QWidget* anchor, session::ConfigSession* session)
{
    // Both cases give screen coordinates: an anchor of 40 by 30 whose corner is at (300, 200) on
    // the screen gives the rectangle (300, 200, 40, 30).
    const QRect rect = anchor ? QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()) : window_.geometry();
    KeyEditor(session)->OpenForControl(controlId, rect);
}

void FirstUseDialogs::OpenAbout(const QUrl& link)
{
    // An existing box keeps the link it was made with; the new argument is ignored.
    if (about_) {
        about_->show();
        about_->raise();
        return;
    }
    about_ = new CAboutDlg(*env_.texts, link);
    about_->SetHelpHandler(env_.openHelp);
    // The installed help in place of a home page shows in the program's own help window.
    if (link.isLocalFile() && env_.openHelp)
        about_->link()->SetOpener([help = env_.openHelp](const QUrl&) { help(); });
    dialogs_.Join(*about_, DialogRank::About);
    // The language is set before the box first appears; without a languageIndex function it is 0.
    about_->OnLanguageChanged(env_.languageIndex ? env_.languageIndex() : 0);
    about_->show();
}

void FirstUseDialogs::CloseAbout()
{
    // The QPointer turns null when the box is destroyed, here or elsewhere, so a repeated call
    // deletes nothing and OpenAbout can make a new box.
    delete about_;
}

} // namespace vexlo::ui
