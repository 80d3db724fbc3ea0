// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAction>
#include <QObject>

class QWidget;

namespace vexlo::session {
class ConfigSession;
}

namespace vexlo::ui {

class SessionSignals;

// Undo and redo of the staged edits in the main window: two actions whose texts and tool
// tips name the step ("Undo: A - assigned (key: B)"), in the button menu and on the keys
// Ctrl+Z (undo), Ctrl+Shift+Z and Ctrl+Y (redo) while the window is active. Enabled while
// the session has such a step and allows it. The window's thread only.
class EditHistoryView : public QObject {
    Q_OBJECT
public:
    EditHistoryView(QWidget& window, SessionSignals& changes);

    // The session whose history is shown (null: none, both disabled).
    void SetSession(session::ConfigSession* session);
    // Texts, tool tips and enabled states from the session.
    void Refresh();

    QAction* UndoAction() { return &undo_; }
    QAction* RedoAction() { return &redo_; }

private:
    session::ConfigSession* session_ = nullptr;
    QAction undo_;
    QAction redo_;
};

} // namespace vexlo::ui
