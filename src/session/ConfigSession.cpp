#include "session/ConfigSession.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "keys/KeymapCodec.h"
#include "profiles/KeyboardProfiles.h"
#include "profiles/ProfileCache.h"
#include "profiles/ProfileFile.h"
#include "session/TextConversion.h"
#include "settings/SettingsStore.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

namespace vexlo::session {

ConfigSession::ConfigSession(const SessionEnvironment& environment)
    : link_(environment.link)
    , prompts_(environment.prompts)
    , texts_(environment.texts)
    , store_(environment.store)
    , userData_(environment.userData)
    , paths_(environment.paths)
    , profileManager_(*this)
{
    // Key maps are encoded over the built-in factory map until an attach reads the keyboard's.
    link_.SeedDefaultKeymap(keys::BuiltInDefaultKeymap());
    const auto buttons = lighting::KeyButtons();
    for (std::size_t i = 0; i < keyButtons_.size() && i < buttons.size(); ++i) {
        keyButtons_[i].controlId = buttons[i].controlId;
        keyButtons_[i].colourSlot = buttons[i].slot;
    }
    // The popup menu exists from the start, so that the profile menu works before the first
    // attach.
    RebuildProfileMenu();
}

std::filesystem::path ConfigSession::ProfileCachePath() const
{
    return profiles::GetProfileCachePath(userData_, paths_, 0);
}

int ConfigSession::ActiveProfile()
{
    return device::GetCurrentProfile(link_);
}

const KeyButtonView* ConfigSession::KeyButton(int controlId) const
{
    const int index = lighting::ButtonIndexOfControl(controlId);
    return index < 0 ? nullptr : &keyButtons_[std::size_t(index)];
}

void ConfigSession::RefreshFromKeyboard(bool keepApplyState)
{
    const std::u16string macroPrefix = Utf8ToUtf16(texts_.GetText(settings::textkey::MACRO_NEW_PREFIX));
    const profiles::RefreshResult result = profiles::RefreshFromKeyboard(link_, config_, userData_, paths_,
        macroPrefix, keepApplyState, [this](int profile) { RefreshKeyButtons(profile); });
    if (result.disableApply)
        SetPendingChanges(false);
}

bool ConfigSession::ReloadImageFromCache()
{
    std::lock_guard lock(config_.CfgLock);
    profiles::ConfigImage loaded;
    loaded.ReleaseAll();
    if (profiles::LoadProfileFile(loaded, ProfileCachePath()) != 1)
        return false;
    config_ = loaded;
    return true;
}

void ConfigSession::OnProfileSync()
{
    RefreshFromKeyboard(false);
    const int active = ActiveProfile();
    pressedProfile_ = active;
    if (active >= 0)
        shownProfile_ = active;
    ReadLightingConfiguration(true);
    RefreshLightingControls();
    if (OffersUserMode())
        RecomputeBaseMarks();
    RebuildProfileMenu();
}

void ConfigSession::OnKeyboardRemoved()
{
    prompts_.CloseEditingDialogs();
    profileManager_.CloseIfOpen();
    link_.SetActiveProfileCache(-1);
}

void ConfigSession::OnKeyboardLightingChanged()
{
    ReadLightingConfiguration(false);
    RefreshLightingControls();
}

void ConfigSession::OnKeyboardProfileChanged()
{
    std::array<std::uint8_t, device::kStatusBlockSize> status {};
    if (device::CmdGetStatus(link_, status) != device::kCommandOk)
        return;
    const int reported = status[device::kStatusActiveProfileOffset];
    if (reported >= device::kProfileCount)
        return;
    // The cached profile stays the old one until SelectProfile writes the new one, so that
    // edits applied on its Yes answer reach the profile they were made in.
    shownProfile_ = reported;
    if (lightingState_.panelOn)
        SetLightingPanelOff();
    if (SelectProfile(shownProfile_) == 1) {
        pressedProfile_ = ActiveProfile();
        if (OffersUserMode()) {
            // The keyboard already shows its own colours: every profile's page and marks are
            // brought up to date from its file without writing, and the names reloaded.
            for (int p = 0; p < device::kProfileCount; ++p)
                LoadUserModeOf(p, false);
            ReloadUserModeNames();
        }
    }
    shownProfile_ = reported;
    ReadLightingConfiguration(false);
    RefreshLightingControls();
}

void ConfigSession::OnProfileButton(int n)
{
    if (n < 0 || n >= device::kProfileCount)
        return;
    shownProfile_ = n;
    ReadLightingConfiguration(false);
    if (OffersUserMode())
        FillUserModeList();
    RefreshLightingControls();
    if (lightingState_.panelOn)
        SetLightingPanelOff();
    if (ActiveProfile() == n)
        return;
    if (SelectProfile(n) == 0)
        return;
    pressedProfile_ = n;
}

int ConfigSession::SelectProfile(int n)
{
    if (n >= device::kProfileCount)
        n = 0;
    if (keyEditorOpen_) {
        prompts_.ShowMessage(settings::textkey::PROFILE_SEELCT_PROMPT2);
        return 0;
    }
    const bool unsaved = profileManager_.Dirty() || pendingChanges_;
    if (unsaved && !selectPromptShown_) {
        selectPromptShown_ = true;
        const bool yes = prompts_.AskYesNo(settings::textkey::PROFILE_SELECT_PROMPT);
        selectPromptShown_ = false;
        if (yes) {
            ApplyChanges();
        } else {
            SetPendingChanges(false);
            // Discarding falls back to the keyboard's own contents when the cache file
            // cannot be read.
            if (ActiveProfile() >= 0 && !ReloadImageFromCache())
                RefreshFromKeyboard(false);
        }
        if (n >= 0)
            device::SetCurrentProfile(link_, n);
    } else {
        if (n >= 0)
            device::SetCurrentProfile(link_, n);
        if (!unsaved && profileManager_.IsOpen()) {
            profileManager_.CheckRow(n);
            profileManager_.EnableApply(false);
        }
    }
    {
        std::lock_guard lock(config_.CfgLock);
        RefreshKeyButtons(ActiveProfile());
    }
    RebuildProfileMenu();
    return 1;
}

void ConfigSession::OnProfileMenuCommand(int command)
{
    if (command < kProfileMenuFirstCommand || command > kProfileMenuLastCommand)
        return;
    SelectProfile(command - kProfileMenuProfileCommand);
}

void ConfigSession::RebuildProfileMenu()
{
    profileMenu_.clear();
    profileMenu_.push_back(
        { kProfileMenuFirstCommand, texts_.GetText(settings::textkey::DEFAULT_PROFILE_NAME), false });
    profileMenu_.push_back({ 0, {}, false });
    const std::string cacheName = ProfileCachePath().stem().string();
    for (int p = 0; p < device::kProfileCount; ++p)
        profileMenu_.push_back({ kProfileMenuProfileCommand + p, cacheName, false });
    const int current = ActiveProfile();
    const std::size_t position = current < 0 ? 0 : std::size_t(current + 2);
    profileMenu_[position].checked = true;
    profileButtonCaption_ = profileMenu_[position].text;
    profileButtonToolTip_ = texts_.GetText(settings::textkey::PROFILE_TIP) + profileButtonCaption_;
}

void ConfigSession::OnReportRateButton(int k)
{
    if (k < 0 || k > lighting::kMaxReportRate)
        return;
    view_.reportRateButton = k;
    SendParamWrites(lighting::SetReportRate(lightingState_, k));
}

void ConfigSession::MarkAssignmentsChanged()
{
    SetPendingChanges(true);
}

} // namespace vexlo::session
