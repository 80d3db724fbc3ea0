// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "session/AutoProfileRules.h"

#include <filesystem>

namespace vexlo::session {

class ProfileManager;
class ProfileSwitching;
class SessionContext;

// What became of the last focus change.
enum class AutoSwitchOutcome {
    None, // no focus change seen yet
    Off, // automatic switching is off
    Switched, // the keyboard took the chosen profile
    AlreadyActive, // the chosen profile was active already: nothing written
    LeftAsIs, // no rule matched and the fallback leaves the profile as it is
    NoKeyboard,
    SkippedPendingEdits, // unapplied edits (or profile manager rows) would need a question
    SkippedEditorOpen, // the key editor is open
    SkippedManagerOpen, // the profile manager is open
    SkippedBusy, // another operation of the session (a question, a transfer) is under way
    Failed, // the keyboard did not take the switch
};

struct AutoSwitchStatus {
    AutoSwitchOutcome outcome = AutoSwitchOutcome::None;
    FocusedWindow window;
    AutoProfileChoice choice;
};

// Switches the keyboard's profile by the focused window's rules, never asking anything: a
// switch that would need a question (unapplied edits, an open editor or profile manager) or
// that arrives while another operation runs is skipped, and the status says why. A switch
// made shows the new profile on the buttons, the menu and the manager as any switch does.
// Rules live in the settings store; the window's thread only. Changes report as Profiles.
class AutoProfileSwitch {
public:
    AutoProfileSwitch(SessionContext& context, ProfileSwitching& switching, ProfileManager& manager);

    // Reads the rules from the settings store again (hand edits, another program's changes).
    void ReloadRules();
    // Keeps `rules` and writes them to the store; false when the store cannot be written
    // (they are used all the same).
    bool SetRules(AutoProfileRules rules);
    // Turns automatic switching on or off and stores it; false when the store cannot be written.
    bool SetEnabled(bool enabled);

    // A focus change after its debounce: the rules are read again first when the store file
    // changed since (vexloctl, a hand edit). Returns the outcome, also kept in Status().
    AutoSwitchOutcome OnFocusChanged(const FocusedWindow& window);

    const AutoProfileRules& Rules() const { return rules_; }
    bool Enabled() const { return rules_.Enabled(); }
    const AutoSwitchStatus& Status() const { return status_; }

private:
    AutoSwitchOutcome Decide(const AutoProfileChoice& choice);
    // The store file's modification time, to notice changes made outside the window.
    std::filesystem::file_time_type StoreStamp() const;

    SessionContext& context_;
    ProfileSwitching& switching_;
    ProfileManager& manager_;
    AutoProfileRules rules_;
    AutoSwitchStatus status_;
    std::filesystem::file_time_type loadedStamp_ {};
    bool running_ = false;
};

} // namespace vexlo::session
