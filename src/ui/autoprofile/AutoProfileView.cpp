#include "ui/autoprofile/AutoProfileView.h"

#include "session/ConfigSession.h"
#include "ui/autoprofile/AutoProfileDialog.h"
#include "ui/common/SessionSignals.h"

namespace vexlo::ui {

AutoProfileView::AutoProfileView(SessionSignals& changes, QWidget& window)
    : QObject(&window)
    , changes_(changes)
    , window_(window)
    , trayAction_("Automatic profile switching")
{
    trayAction_.setCheckable(true);
    connect(&trayAction_, &QAction::triggered, this, [this](bool on) {
        if (session_)
            session_->AutoProfile().SetEnabled(on);
        Refresh();
    });
    connect(&changes_, &SessionSignals::profilesChanged, this, &AutoProfileView::Refresh);
    Refresh();
}

void AutoProfileView::SetSession(session::ConfigSession* session)
{
    session_ = session;
    controller_.SetSession(session);
    if (dialog_)
        dialog_->SetSession(session);
    Refresh();
}

void AutoProfileView::OpenRules()
{
    if (!dialog_) {
        // A window of its own (not a child of the skinned window) so that it has a frame.
        dialog_ = new AutoProfileDialog(controller_, changes_, &window_);
        dialog_->setWindowFlag(Qt::Window);
        dialog_->SetSession(session_);
    }
    dialog_->Refresh();
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void AutoProfileView::Refresh()
{
    const bool enabled = session_ && session_->AutoProfile().Enabled();
    trayAction_.setEnabled(session_ != nullptr);
    trayAction_.setChecked(enabled);
    if (session_ && enabled != switchingOn_) {
        switchingOn_ = enabled;
        controller_.SetSwitchingEnabled(enabled);
    }
}

} // namespace vexlo::ui
