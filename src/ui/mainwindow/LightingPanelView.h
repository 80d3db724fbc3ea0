// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "lighting/ModeTable.h"
#include "ui/common/TextLookup.h"

#include <QObject>

namespace vexlo::session {
class ConfigSession;
}

namespace vexlo::ui {

class MainWidgets;
class SessionSignals;

// The lighting panel of the main window: mode list, sliders, direction, colours, the
// four-colour choice, the report-rate buttons and the user-mode controls. Forwards their
// input to the session's lighting and user-mode parts and shows their view state when the
// session names it changed. The window's thread only.
class LightingPanelView : public QObject {
    Q_OBJECT
public:
    LightingPanelView(MainWidgets& widgets, SessionSignals& changes, QObject* parent);

    // Connects to the panel's widgets once they are built.
    void Bind();
    // The session whose state is shown (null: none); shows all of it.
    void SetSession(session::ConfigSession* session);
    void RefreshLighting();
    void RefreshUserModes();
    // The captions of the panel, in the language `lightText` reads (section "LIGHT").
    void ApplyTexts(const TextLookup& lightText);
    // A click on one of the panel's pictures or report-rate buttons. Returns false when the
    // control is none of them.
    bool OnCommand(int controlId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetGroupVisible(lighting::LightingControlGroup group, bool visible);
    void ShowDirection(bool visible);
    template <typename Widget> Widget* Find(int controlId) const;

    MainWidgets& widgets_;
    session::ConfigSession* session_ = nullptr;
};

} // namespace vexlo::ui
