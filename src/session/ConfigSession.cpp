// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/ConfigSession.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "keys/KeyTables.h"
#include "keys/KeymapCodec.h"

#include <algorithm>

namespace vexlo::session {

namespace {

constexpr int kDOneFirst = 1016; // D1..D6: in no key list, no colour slot of their own
constexpr int kDSixLast = 1021;

bool IsMacroKeyControl(int controlId)
{
    return std::find(keys::MacroKeyList.begin(), keys::MacroKeyList.end(), controlId)
        != keys::MacroKeyList.end();
}

} // namespace

ConfigSession::ConfigSession(const SessionEnvironment& environment, const RecorderClock* recorderClock)
    : context_(environment)
    , keys_(context_)
    , userModes_(context_, keys_)
    , lighting_(context_, keys_, userModes_)
    , transfer_(context_, keys_, lighting_)
    , edits_(context_, keys_, lighting_)
    , textTransfer_(context_, transfer_, lighting_, userModes_)
    , switching_(context_, keys_, userModes_, lighting_, transfer_)
    , profileManager_(context_, switching_, transfer_)
    , macroEditor_(context_)
    , recorder_(context_, macroEditor_, recorderClock ? *recorderClock : steadyClock_)
    , editor_(context_, keys_, lighting_, transfer_, macroEditor_, recorder_)
    , autoProfile_(context_, switching_, profileManager_)
{
    // Key maps are encoded over the built-in factory map until an attach reads the keyboard's.
    context_.Link().SeedDefaultKeymap(keys::BuiltInDefaultKeymap());
    switching_.SetFollower(&profileManager_);
    context_.SetOtherProgramsHandler([this](bool assignments) { FollowOtherPrograms(assignments); });
    // The popup menu exists from the start, so that the profile menu works before the first
    // attach.
    switching_.RebuildProfileMenu();
}

void ConfigSession::OnProfileSync()
{
    const SessionContext::Batch batch(context_);
    transfer_.RefreshFromKeyboard(false);
    const int active = context_.ActiveProfile();
    switching_.SetPressedProfile(active);
    if (active >= 0)
        context_.SetShownProfile(active);
    lighting_.ReadLightingConfiguration(true);
    lighting_.RefreshLightingControls();
    if (context_.OffersUserMode())
        userModes_.RecomputeBaseMarks();
    switching_.RebuildProfileMenu();
    // Everything was read just now.
    context_.MarkOtherProgramsSeen();
}

bool ConfigSession::LookForOtherPrograms(int waitMs)
{
    // Not while an operation is under way (a question on screen): the next one looks first.
    if (context_.InOperation())
        return false;
    const SessionContext::Batch batch(context_, false);
    return context_.LookForOtherPrograms(waitMs);
}

std::string ConfigSession::OtherProgramsFile() const
{
    return context_.Link().ChangeCountPath();
}

void ConfigSession::FollowOtherPrograms(bool assignments)
{
    const SessionContext::Batch batch(context_);
    if (assignments && !HasUnappliedEdits() && !profileManager_.HasUnappliedRows())
        transfer_.RefreshFromKeyboard(false);
    const int active = context_.ActiveProfile();
    if (active < 0)
        return;
    const bool otherProfile = active != context_.ShownProfile();
    context_.SetShownProfile(active);
    if (otherProfile && lighting_.PanelOn())
        lighting_.SetLightingPanelOff();
    switching_.SetPressedProfile(active);
    keys_.RefreshAssignments(active);
    if (otherProfile && context_.OffersUserMode()) {
        // The page of the profile now shown, from its file, without writing it.
        userModes_.LoadUserModeOf(active, false);
        userModes_.ReloadUserModeNames();
    }
    lighting_.ReadLightingConfiguration(false);
    lighting_.RefreshLightingControls();
    switching_.RebuildProfileMenu();
    if (otherProfile && !profileManager_.HasUnappliedRows())
        profileManager_.FollowSwitch(active);
}

void ConfigSession::ReadForReset()
{
    const SessionContext::Batch batch(context_);
    transfer_.RefreshFromKeyboard(false);
    const int active = context_.ActiveProfile();
    if (active >= 0)
        context_.SetShownProfile(active);
    // The user modes are reset and loaded again by the reset itself.
    if (lighting_.PanelOnInSettings() && lighting_.ReadLightingConfiguration(false) == 0)
        lighting_.RefreshLightingControls();
}

void ConfigSession::OnKeyboardRemoved()
{
    const SessionContext::Batch batch(context_);
    context_.Prompts().CloseEditingDialogs();
    profileManager_.CloseIfOpen();
    context_.Link().SetActiveProfileCache(-1);
}

void ConfigSession::OnKeyboardLightingChanged()
{
    const SessionContext::Batch batch(context_);
    lighting_.ReadLightingConfiguration(false);
    lighting_.RefreshLightingControls();
}

void ConfigSession::OnKeyboardProfileChanged()
{
    std::array<std::uint8_t, device::kStatusBlockSize> status {};
    if (device::CmdGetStatus(context_.Link(), status) != device::kCommandOk)
        return;
    const int reported = status[device::kStatusActiveProfileOffset];
    if (reported >= device::kProfileCount)
        return;
    const SessionContext::Batch batch(context_);
    // The cached profile stays the old one until SelectProfile writes the new one, so that
    // edits applied on its Yes answer reach the profile they were made in.
    context_.SetShownProfile(reported);
    if (lighting_.PanelOn())
        lighting_.SetLightingPanelOff();
    if (switching_.SelectProfile(reported) == 1) {
        switching_.SetPressedProfile(context_.ActiveProfile());
        if (context_.OffersUserMode()) {
            // The keyboard already shows its own colours: every profile's page and marks are
            // brought up to date from its file without writing, and the names reloaded.
            for (int p = 0; p < device::kProfileCount; ++p)
                userModes_.LoadUserModeOf(p, false);
            userModes_.ReloadUserModeNames();
        }
    }
    context_.SetShownProfile(reported);
    lighting_.ReadLightingConfiguration(false);
    lighting_.RefreshLightingControls();
}

bool ConfigSession::HasUnappliedEdits()
{
    return context_.PendingChanges() || (editor_.IsOpen() && editor_.Dirty());
}

bool ConfigSession::ApplyBeforeExit()
{
    const SessionContext::Batch batch(context_);
    if (editor_.IsOpen() && editor_.Dirty())
        editor_.Apply();
    transfer_.ApplyChanges();
    return !context_.PendingChanges();
}

void ConfigSession::OnLightingPanelSwitch()
{
    const SessionContext::Batch batch(context_);
    if (lighting_.PanelOn()) {
        lighting_.SetLightingPanelOff();
        return;
    }
    if (switching_.SelectProfile(context_.ActiveProfile()) == 0)
        return;
    lighting_.SetLightingPanelOn();
}

KeyClickResult ConfigSession::OnKeyButtonClicked(int controlId)
{
    if (IsMacroKeyControl(controlId))
        return KeyClickResult::OpenEditor;
    const bool paintable = lighting_.PanelOn() && lighting_.SelectedModeCode() == lighting::kUserMode;
    if (controlId == keys::kFnControlId)
        return paintable && userModes_.PaintKey(controlId) ? KeyClickResult::Painted : KeyClickResult::None;
    if (controlId >= kDOneFirst && controlId <= kDSixLast) {
        // D1-D6 have no colour slot and no assignment entry.
        return KeyClickResult::None;
    }
    if (lighting::ButtonIndexOfControl(controlId) < 0)
        return KeyClickResult::None;
    if (lighting_.PanelOn())
        return paintable && userModes_.PaintKey(controlId) ? KeyClickResult::Painted : KeyClickResult::None;
    return KeyClickResult::OpenEditor;
}

} // namespace vexlo::session
