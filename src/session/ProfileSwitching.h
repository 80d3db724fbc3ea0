// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

#include "session/SessionView.h"

namespace vexlo::settings {
class Texts;
}

namespace vexlo::session {

class ImageTransfer;
class KeyButtons;
class LightingPanel;
class SessionContext;
class UserModes;

inline constexpr int kProfileMenuFirstCommand = 9000; // "default profile": SelectProfile(-1)
inline constexpr int kProfileMenuLastCommand = 9200;
inline constexpr int kProfileMenuProfileCommand = 9001; // 9001..9003: profiles 0..2

// The name the window gives the keyboard's profile 0..2: "PROFILE_1".."PROFILE_3" ("Profile 1").
std::string KeyboardProfileName(const settings::Texts& texts, int profile);

// The profile manager as a profile switch sees it (ProfileManager is one).
class ProfileSwitchFollower {
public:
    // Unapplied rows count as unsaved edits that a switch settles first.
    virtual bool HasUnappliedRows() const = 0;
    // A switch made without unsaved edits: an open manager checks that profile's row
    // (-1: none) and ends with Apply disabled.
    virtual void FollowSwitch(int profile) = 0;

protected:
    ~ProfileSwitchFollower() = default;
};

// Switching the keyboard's active profile: the three profile buttons, the profile popup
// menu with its button, and settling unsaved edits before a switch. Changes of the pressed
// button and the menu are reported as Profiles. Blocks for its transfers and questions.
class ProfileSwitching {
public:
    ProfileSwitching(SessionContext& context, KeyButtons& keys, UserModes& userModes, LightingPanel& lighting,
        ImageTransfer& transfer);

    // The profile manager whose rows follow switches and count as unsaved edits (null: none).
    void SetFollower(ProfileSwitchFollower* follower) { follower_ = follower; }

    // Profile button n (0..2): shows that profile's lighting and makes it the active one.
    void OnProfileButton(int n);
    // Makes n the keyboard's active profile, settling unsaved edits first (Yes applies, No
    // discards). n >= 3 counts as 0; a negative n changes no profile. Returns 1 when the switch
    // was made, 0 when refused (the key editor is open).
    int SelectProfile(int n);
    // Asks "PROFILE_SELECT_PROMPT" when staged edits are pending and the question is not on
    // screen already: Yes applies them, No discards them. Blocks for the question and Apply.
    void SettleStagedEdits();
    // Makes n (0..2) the keyboard's active profile without any question, for a caller that
    // made sure nothing is unsaved: shows it as the menu's switch does. Returns 1 when the
    // keyboard took it, 0 when not (the view then shows what the keyboard reports).
    int SwitchWithoutPrompts(int n);
    // Commands 9000..9200 of the profile popup menu (SelectProfile with command - 9001); a
    // switch made shows the active profile as the profile buttons do. Others are ignored.
    void OnProfileMenuCommand(int command);
    // Refills the profile popup menu and the profile manager button's caption and tool tip.
    void RebuildProfileMenu();
    // The pressed profile button (-1: none).
    void SetPressedProfile(int n);
    // Rebuilds the image from the keyboard and shows its active profile: its lighting, as
    // pressed and in the menu.
    void ShowKeyboardProfile();

    int PressedProfileButton() const { return pressedProfile_; }
    const std::vector<ProfileMenuItem>& ProfileMenu() const { return profileMenu_; }
    const std::string& ProfileButtonCaption() const { return profileButtonCaption_; }
    const std::string& ProfileButtonToolTip() const { return profileButtonToolTip_; }

private:
    // Profile n's lighting and user modes on the panel; the panel switched off.
    void ShowProfile(int n);
    // ShowProfile of the active profile (when known), pressed on the profile buttons.
    void ShowActiveProfile();
    // The question of SettleStagedEdits and its answer, asked whatever is pending.
    void AskAboutUnsavedEdits();

    SessionContext& context_;
    KeyButtons& keys_;
    UserModes& userModes_;
    LightingPanel& lighting_;
    ImageTransfer& transfer_;
    ProfileSwitchFollower* follower_ = nullptr;
    bool selectPromptShown_ = false;
    int pressedProfile_ = -1;
    std::vector<ProfileMenuItem> profileMenu_;
    std::string profileButtonCaption_;
    std::string profileButtonToolTip_;
};

} // namespace vexlo::session
