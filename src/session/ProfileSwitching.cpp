// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/ProfileSwitching.h"

#include "device/CommandSet.h"
#include "session/IdleLights.h"
#include "session/ImageTransfer.h"
#include "session/KeyButtons.h"
#include "session/LightingPanel.h"
#include "session/SessionContext.h"
#include "session/UserModes.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

#include <algorithm>
#include <iterator>

namespace vexlo::session {

ProfileSwitching::ProfileSwitching(SessionContext& context, KeyButtons& keys, UserModes& userModes,
    LightingPanel& lighting, ImageTransfer& transfer)
    : context_(context)
    , keys_(keys)
    , userModes_(userModes)
    , lighting_(lighting)
    , transfer_(transfer)
{
}

void ProfileSwitching::OnProfileButton(int n)
{
    if (n < 0 || n >= device::kProfileCount)
        return;
    const SessionContext::Batch batch(context_);
    ShowProfile(n);
    if (context_.ActiveProfile() == n)
        return;
    if (SelectProfile(n) == 0)
        return;
    SetPressedProfile(n);
}

int ProfileSwitching::SelectProfile(int n)
{
    if (n >= device::kProfileCount)
        n = 0;
    if (context_.KeyEditorOpen()) {
        context_.Prompts().ShowMessage(settings::textkey::PROFILE_SEELCT_PROMPT2);
        return 0;
    }
    const SessionContext::Batch batch(context_);
    const int shownBefore = context_.ActiveProfile();
    const bool unsaved = (follower_ && follower_->HasUnappliedRows()) || context_.PendingChanges();
    if (unsaved && !selectPromptShown_) {
        AskAboutUnsavedEdits();
        if (n >= 0)
            SwitchProfileKeepingDark(context_.Link(), context_.UserData().folder, n);
    } else {
        if (n >= 0)
            SwitchProfileKeepingDark(context_.Link(), context_.UserData().folder, n);
        if (!unsaved && follower_)
            follower_->FollowSwitch(n);
    }
    // Settled edits and another profile's table both end the undo history.
    if (unsaved || context_.ActiveProfile() != shownBefore)
        context_.ClearEditHistory();
    keys_.RefreshAssignments(context_.ActiveProfile());
    RebuildProfileMenu();
    return 1;
}

void ProfileSwitching::SettleStagedEdits()
{
    const SessionContext::Batch batch(context_);
    if (context_.PendingChanges() && !selectPromptShown_)
        AskAboutUnsavedEdits();
}

void ProfileSwitching::AskAboutUnsavedEdits()
{
    selectPromptShown_ = true;
    const bool yes = context_.Prompts().AskYesNo(settings::textkey::PROFILE_SELECT_PROMPT);
    selectPromptShown_ = false;
    if (yes) {
        transfer_.ApplyChanges();
        return;
    }
    context_.SetPendingChanges(false);
    // Discarding falls back to the keyboard's own contents when the cache file cannot be read.
    if (context_.ActiveProfile() >= 0 && !transfer_.ReloadImageFromCache())
        transfer_.RefreshFromKeyboard(false);
}

int ProfileSwitching::SwitchWithoutPrompts(int n)
{
    if (n < 0 || n >= device::kProfileCount)
        return 0;
    const SessionContext::Batch batch(context_);
    const bool taken
        = SwitchProfileKeepingDark(context_.Link(), context_.UserData().folder, n) == device::kCommandOk;
    if (taken && follower_)
        follower_->FollowSwitch(n);
    if (taken)
        context_.ClearEditHistory();
    keys_.RefreshAssignments(context_.ActiveProfile());
    ShowActiveProfile();
    RebuildProfileMenu();
    return taken ? 1 : 0;
}

void ProfileSwitching::OnProfileMenuCommand(int command)
{
    if (command < kProfileMenuFirstCommand || command > kProfileMenuLastCommand)
        return;
    const SessionContext::Batch batch(context_);
    if (SelectProfile(command - kProfileMenuProfileCommand) == 1)
        ShowActiveProfile();
}

void ProfileSwitching::ShowProfile(int n)
{
    context_.SetShownProfile(n);
    lighting_.ReadLightingConfiguration(false);
    if (context_.OffersUserMode())
        userModes_.FillUserModeList();
    lighting_.RefreshLightingControls();
    if (lighting_.PanelOn())
        lighting_.SetLightingPanelOff();
}

void ProfileSwitching::ShowActiveProfile()
{
    const int active = context_.ActiveProfile();
    if (active >= 0)
        ShowProfile(active);
    SetPressedProfile(active);
}

std::string KeyboardProfileName(const settings::Texts& texts, int profile)
{
    static constexpr std::string_view kNames[]
        = { settings::textkey::PROFILE_1, settings::textkey::PROFILE_2, settings::textkey::PROFILE_3 };
    static_assert(std::size(kNames) == device::kProfileCount);
    return texts.GetText(kNames[std::clamp(profile, 0, device::kProfileCount - 1)]);
}

void ProfileSwitching::RebuildProfileMenu()
{
    const settings::Texts& texts = context_.Texts();
    profileMenu_.clear();
    profileMenu_.push_back(
        { kProfileMenuFirstCommand, texts.GetText(settings::textkey::DEFAULT_PROFILE_NAME), false });
    profileMenu_.push_back({ 0, {}, false });
    for (int p = 0; p < device::kProfileCount; ++p)
        profileMenu_.push_back({ kProfileMenuProfileCommand + p, KeyboardProfileName(texts, p), false });
    const int current = context_.ActiveProfile();
    const std::size_t position = current < 0 ? 0 : std::size_t(current + 2);
    profileMenu_[position].checked = true;
    profileButtonCaption_ = profileMenu_[position].text;
    profileButtonToolTip_ = texts.GetText(settings::textkey::PROFILE_TIP) + profileButtonCaption_;
    context_.Changed(SessionChange::Profiles);
}

void ProfileSwitching::SetPressedProfile(int n)
{
    pressedProfile_ = n;
    context_.Changed(SessionChange::Profiles);
}

void ProfileSwitching::ShowKeyboardProfile()
{
    const SessionContext::Batch batch(context_);
    transfer_.RefreshFromKeyboard(false);
    ShowActiveProfile();
    RebuildProfileMenu();
}

} // namespace vexlo::session
