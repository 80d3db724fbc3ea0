// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/ProfileBarView.h"

#include "session/ConfigSession.h"
#include "ui/common/SessionSignals.h"
#include "ui/mainwindow/MainWidgets.h"
#include "ui/skin/CPngButton.h"

namespace vexlo::ui {

namespace {

// Keeps the profile, apply and default buttons and the progress picture in step with the session.
// Session signals lead to the Refresh methods, which read the state anew and set the buttons;
// OnCommand carries clicks the other way, into the session. The progress picture runs on its own
// timer between ShowProgress(true) and ShowProgress(false).
constexpr int kProgressFrames = 10; // "jdt1.bmp" .. "jdt10.bmp"

} // namespace

ProfileBarView::ProfileBarView(MainWidgets& widgets, SessionSignals& changes, QObject* parent)
    : QObject(parent)
    , widgets_(widgets)
{
    connect(&changes, &SessionSignals::profilesChanged, this, &ProfileBarView::RefreshProfiles);
    connect(&changes, &SessionSignals::applyStateChanged, this, &ProfileBarView::RefreshApplyState);
    progressTimer_.setInterval(kProgressIntervalMs);
    connect(&progressTimer_, &QTimer::timeout, this, &ProfileBarView::NextProgressFrame);
}

// The session is not owned. With null, commands do nothing and the buttons keep their last state,
// so pass null before the session is destroyed.
void ProfileBarView::SetSession(session::ConfigSession* session)
{
    session_ = session;
    RefreshProfiles();
    RefreshApplyState();
}

// Returns true for its own ids even without a session, so the caller does not look for another
// handler. Id 1137 becomes profile index 1137 - 1135 = 2.
bool ProfileBarView::OnCommand(int id)
{
    switch (id) {
    case IDC_PROFILE1:
    case IDC_PROFILE1 + 1:
    case IDC_PROFILE1 + 2:
        if (session_)
            session_->Switching().OnProfileButton(id - IDC_PROFILE1);
        return true;
    case IDC_APPLY:
        if (session_)
            session_->Transfer().ApplyChanges();
        return true;
    case IDC_DEFAULT:
        if (session_)
            session_->Transfer().ResetProfileToDefault();
        return true;
    default:
        return false;
    }
}

void ProfileBarView::RefreshProfiles()
{
    if (!session_)
        return;
    const session::ProfileSwitching& switching = session_->Switching();
    const int pressed = switching.PressedProfileButton();
    // A value outside 0 to 2 leaves all three buttons unselected.
    for (int n = 0; n < 3; ++n)
        if (CPngButton* b = widgets_.Button(IDC_PROFILE1 + n))
            b->SetSelected(pressed == n);
    if (CPngButton* profiles = widgets_.Button(IDC_PROFILES)) {
        profiles->setText(QString::fromStdString(switching.ProfileButtonCaption()));
        profiles->SetToolTip(QString::fromStdString(switching.ProfileButtonToolTip()),
            !switching.ProfileButtonToolTip().empty());
    }
}

void ProfileBarView::RefreshApplyState()
{
    if (!session_)
        return;
    if (CPngButton* apply = widgets_.Button(IDC_APPLY))
        apply->setEnabled(session_->Context().ApplyEnabled());
}

void ProfileBarView::ShowProgress(bool shown)
{
    const auto indicator = widgets_.ControlsOf(IDC_PROGRESS);
    widgets_.SetVisibleById(IDC_PROGRESS, shown);
    if (shown) {
        // Each run starts from the first picture, set at once instead of one interval later.
        progressFrame_ = 0;
        NextProgressFrame();
        progressTimer_.start();
        // repaint() draws immediately, so the first picture appears even if the caller keeps the
        // event loop busy next.
        if (!indicator.empty())
            indicator.front().widget->repaint();
    } else {
        progressTimer_.stop();
    }
}

void ProfileBarView::NextProgressFrame()
{
    for (const MainWidgets::Found& found : widgets_.ControlsOf(IDC_PROGRESS))
        widgets_.SetPicture(found.widget, "jdt" + std::to_string(progressFrame_ + 1) + ".bmp");
    // The counter runs from 0 to 9 and the file names from 1 to 10: 9 shows "jdt10.bmp", then (9 +
    // 1) % 10 returns to 0.
    progressFrame_ = (progressFrame_ + 1) % kProgressFrames;
}

} // namespace vexlo::ui
