// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/AutoProfileSwitch.h"

#include "device/DeviceLink.h"
#include "session/ProfileManager.h"
#include "session/ProfileSwitching.h"
#include "session/SessionContext.h"
#include "settings/SettingsStore.h"

#include <utility>

namespace vexlo::session {

AutoProfileSwitch::AutoProfileSwitch(
    SessionContext& context, ProfileSwitching& switching, ProfileManager& manager)
    : context_(context)
    , switching_(switching)
    , manager_(manager)
    , rules_(AutoProfileRules::Load(context.Store()))
    , loadedStamp_(StoreStamp())
{
}

std::filesystem::file_time_type AutoProfileSwitch::StoreStamp() const
{
    std::error_code ec;
    const auto stamp = std::filesystem::last_write_time(context_.Store().StoreFile(), ec);
    return ec ? std::filesystem::file_time_type {} : stamp;
}

void AutoProfileSwitch::ReloadRules()
{
    rules_ = AutoProfileRules::Load(context_.Store());
    loadedStamp_ = StoreStamp();
    context_.Changed(SessionChange::Profiles);
}

bool AutoProfileSwitch::SetRules(AutoProfileRules rules)
{
    rules_ = std::move(rules);
    context_.Changed(SessionChange::Profiles);
    const bool saved = rules_.Save(context_.Store());
    loadedStamp_ = StoreStamp();
    return saved;
}

bool AutoProfileSwitch::SetEnabled(bool enabled)
{
    rules_.SetEnabled(enabled);
    context_.Changed(SessionChange::Profiles);
    const bool saved = rules_.Save(context_.Store());
    loadedStamp_ = StoreStamp();
    return saved;
}

AutoSwitchOutcome AutoProfileSwitch::OnFocusChanged(const FocusedWindow& window)
{
    // A focus change can arrive from the event loop of a question asked during another
    // operation (or during this one): it is skipped, never waited for.
    if (running_ || context_.InOperation()) {
        status_ = { AutoSwitchOutcome::SkippedBusy, window, {} };
        context_.Changed(SessionChange::Profiles);
        return status_.outcome;
    }
    running_ = true;
    const SessionContext::Batch batch(context_);
    if (StoreStamp() != loadedStamp_)
        ReloadRules();
    const AutoProfileChoice choice = rules_.Choose(window);
    status_ = { rules_.Enabled() ? Decide(choice) : AutoSwitchOutcome::Off, window, choice };
    context_.Changed(SessionChange::Profiles);
    running_ = false;
    return status_.outcome;
}

AutoSwitchOutcome AutoProfileSwitch::Decide(const AutoProfileChoice& choice)
{
    if (choice.profile < 0)
        return AutoSwitchOutcome::LeftAsIs;
    if (!context_.Link().KeyboardConnected())
        return AutoSwitchOutcome::NoKeyboard;
    if (context_.KeyEditorOpen())
        return AutoSwitchOutcome::SkippedEditorOpen;
    if (manager_.IsOpen())
        return AutoSwitchOutcome::SkippedManagerOpen;
    if (context_.PendingChanges() || manager_.HasUnappliedRows())
        return AutoSwitchOutcome::SkippedPendingEdits;
    if (context_.ActiveProfile() == choice.profile)
        return AutoSwitchOutcome::AlreadyActive;
    return switching_.SwitchWithoutPrompts(choice.profile) == 1 ? AutoSwitchOutcome::Switched
                                                                : AutoSwitchOutcome::Failed;
}

} // namespace vexlo::session
