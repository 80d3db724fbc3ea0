// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/autoprofile/AutoProfileView.h"

#include "session/ConfigSession.h"
#include "settings/TextKeys.h"
#include "ui/autoprofile/AutoProfileDialog.h"
#include "ui/common/SessionSignals.h"

namespace vexlo::ui {

AutoProfileView::AutoProfileView(SessionSignals& changes, QWidget& window, TextLookup text)
    : QObject(&window)
    , changes_(changes)
    , window_(window)
    , text_(std::move(text))
    , trayAction_(text_(settings::textkey::AUTO_TITLE))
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
        dialog_ = new AutoProfileDialog(controller_, changes_, text_, &window_);
        dialog_->setWindowFlag(Qt::Window);
        dialog_->SetSession(session_);
    }
    dialog_->Refresh();
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void AutoProfileView::ApplyTexts()
{
    trayAction_.setText(text_(settings::textkey::AUTO_TITLE));
    if (dialog_)
        dialog_->ApplyTexts();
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
