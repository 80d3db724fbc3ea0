// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/EditHistoryView.h"

#include <QWidget>

#include "session/ConfigSession.h"
#include "ui/common/SessionSignals.h"

namespace vexlo::ui {

namespace {

// A text as a menu item shows it: '&' marks no shortcut letter.
QString ItemText(const std::string& text)
{
    return QString::fromStdString(text).replace('&', "&&");
}

// The item text and the tool tip need different forms. A step text "A & B" goes into the menu as
// "A && B", which Qt draws with one '&'; the tool tip has no shortcut letters, so it takes the raw
// text.
void Show(QAction& action, const std::string& text, bool enabled)
{
    action.setText(ItemText(text));
    action.setToolTip(QString::fromStdString(text));
    action.setEnabled(enabled);
}

} // namespace

// The actions are members and also QObject children of the view. Members are destroyed before the
// QObject base, so they have left its child list before it deletes what remains.
EditHistoryView::EditHistoryView(QWidget& window, SessionSignals& changes)
    : QObject(&window)
    , undo_(this)
    , redo_(this)
{
    undo_.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo_.setShortcuts(
        { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    for (QAction* action : { &undo_, &redo_ }) {
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only once its action belongs to a widget; adding it to the window makes
        // that window the one that must be active.
        window.addAction(action);
    }
    // session_ is read when the action fires, so SetSession needs no new connection.
    connect(&undo_, &QAction::triggered, this, [this] {
        if (session_)
            session_->Edits().Undo();
    });
    connect(&redo_, &QAction::triggered, this, [this] {
        if (session_)
            session_->Edits().Redo();
    });
    for (auto signal : { &SessionSignals::editHistoryChanged, &SessionSignals::keyEditorChanged,
             &SessionSignals::keyButtonsChanged, &SessionSignals::macrosChanged })
        connect(&changes, signal, this, &EditHistoryView::Refresh);
    Refresh();
}

void EditHistoryView::SetSession(session::ConfigSession* session)
{
    // Not owned. Bind null before the session is destroyed, since Refresh and both shortcuts
    // dereference this pointer.
    session_ = session;
    Refresh();
}

void EditHistoryView::Refresh()
{
    if (!session_) {
        Show(undo_, {}, false);
        Show(redo_, {}, false);
        return;
    }
    session::EditUndo& edits = session_->Edits();
    Show(undo_, edits.UndoText(), edits.CanUndo());
    Show(redo_, edits.RedoText(), edits.CanRedo());
}

} // namespace vexlo::ui
