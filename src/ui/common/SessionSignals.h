// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "session/SessionChanges.h"

#include <QObject>

namespace vexlo::ui {

// Turns the session's change notices into one Qt signal per kind of change, so that each
// view or dialog connects to what it shows and refreshes only that. Emitted on the thread
// that called the session (the window's), after the operation has ended.
class SessionSignals : public QObject, public session::SessionObserver {
    Q_OBJECT
public:
    using QObject::QObject;

    void OnSessionChanged(session::ChangeSet changes) override;

signals:
    void lightingChanged();
    void userModesChanged();
    void keyButtonsChanged();
    void profilesChanged();
    void applyStateChanged();
    void macrosChanged();
    void keyEditorChanged();
    void editHistoryChanged();
};

} // namespace vexlo::ui
