// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "session/AutoProfileSwitch.h"
#include "session/EditUndo.h"
#include "session/ImageTransfer.h"
#include "session/KeyButtons.h"
#include "session/KeyEditor.h"
#include "session/LightingPanel.h"
#include "session/MacroEditor.h"
#include "session/MacroRecorder.h"
#include "session/ProfileManager.h"
#include "session/ProfileSwitching.h"
#include "session/SessionContext.h"
#include "session/UserModes.h"
#include "session/profiletext/ProfileTextTransfer.h"

namespace vexlo::session {

// What a click on a key button of the on-screen keyboard leads to.
enum class KeyClickResult {
    None, // nothing happens
    Painted, // the key took the user-mode paint colour (and was written)
    OpenEditor, // the window opens the composite key editor for the control
};

// The configuration session of the main window: owns the shared context and one part per
// concern, and handles what spans parts: the keyboard's attach, removal and own events,
// the panel switch and key-button clicks. The window calls the parts directly for the rest.
// Headless: views read the parts' view state when the observer names it changed, and
// questions go through SessionPrompts. Not thread-safe: every call belongs to the window's
// thread (the device threads reach it only through the window's event queue).
class ConfigSession {
public:
    // Seeds the link's factory key map with the built-in one unless a keyboard's was read.
    // The macro recorder measures pauses on `recorderClock` (null: a steady clock), which must
    // outlive the session.
    explicit ConfigSession(
        const SessionEnvironment& environment, const RecorderClock* recorderClock = nullptr);
    ConfigSession(const ConfigSession&) = delete;
    ConfigSession& operator=(const ConfigSession&) = delete;

    SessionContext& Context() { return context_; }
    KeyButtons& Keys() { return keys_; }
    session::UserModes& UserModes() { return userModes_; }
    LightingPanel& Lighting() { return lighting_; }
    ImageTransfer& Transfer() { return transfer_; }
    // Undo and redo of the staged edits.
    EditUndo& Edits() { return edits_; }
    // Profiles kept as text: export and import beside backup and restore.
    ProfileTextTransfer& TextTransfer() { return textTransfer_; }
    ProfileSwitching& Switching() { return switching_; }
    ProfileManager& Profiles() { return profileManager_; }
    KeyEditor& Editor() { return editor_; }
    AutoProfileSwitch& AutoProfile() { return autoProfile_; }
    MacroEditor& Macros() { return macroEditor_; }
    MacroRecorder& Recorder() { return recorder_; }

    // The observer of every part's change notices (null: none).
    void SetObserver(SessionObserver* observer) { context_.SetObserver(observer); }

    // The attach has finished (factory key map and macro capacity read): rebuilds the image
    // from the keyboard through the cache file, shows the active profile, re-reads lighting.
    void OnProfileSync();
    // What a reset of the active profile needs, without the rest of an attach's reads: the
    // image from the keyboard through the cache file and the active profile shown; with the
    // panel switched on in the settings also the lighting it resets. Blocks on the keyboard.
    void ReadForReset();
    // The keyboard was removed: asks the window to close the editing dialogs and closes the
    // profile manager without applying.
    void OnKeyboardRemoved();
    // The keyboard changed its lighting itself (event 0x0401).
    void OnKeyboardLightingChanged();
    // The keyboard changed its active profile itself (event 0x0402); the window then shows
    // the profile the keyboard reported.
    void OnKeyboardProfileChanged();

    // Looks whether another program (vexloctl, a lighting server) changed the keyboard's
    // settings or assignments since the session's last turn, and shows what the keyboard
    // holds now when it did (see FollowOtherPrograms). Every operation looks by itself first;
    // the window calls this when the change counters' file changes while it is idle. Waits
    // at most waitMs for a keyboard another program holds. Returns false when nothing could
    // be looked at (the keyboard busy, or an operation under way): look again later.
    bool LookForOtherPrograms(int waitMs = SessionContext::kOtherProgramsWaitMs);
    // The file of the change counters beside the keyboard's lock, for the window to watch;
    // empty when the keyboard keeps none.
    std::string OtherProgramsFile() const;

    // True when ending the program now would drop edits: staged assignment edits, or those
    // of an open key editor.
    bool HasUnappliedEdits();
    // Yes to the question before exit: an open key editor's edits are applied into the
    // image, then everything staged to the keyboard. Returns true when nothing is left
    // pending (false: the keyboard did not take it). Blocks for the transfers.
    bool ApplyBeforeExit();

    // The panel switch (1167). Switching on settles unsaved edits first and may be refused;
    // the preview then goes on from the step where switching off left it.
    void OnLightingPanelSwitch();
    // A key button: with the panel on, paints the key in user mode; otherwise asks for the
    // key editor.
    KeyClickResult OnKeyButtonClicked(int controlId);

private:
    // Another program wrote: the active profile is read again (the link forgot it) and shown
    // with its lighting, as pressed and in the menu; the image is read again when assignments
    // were written and nothing is staged (staged edits are kept and go to the profile now
    // active at the next Apply).
    void FollowOtherPrograms(bool assignments);

    SessionContext context_;
    KeyButtons keys_;
    session::UserModes userModes_;
    LightingPanel lighting_;
    ImageTransfer transfer_;
    EditUndo edits_;
    ProfileTextTransfer textTransfer_;
    ProfileSwitching switching_;
    ProfileManager profileManager_;
    SteadyRecorderClock steadyClock_;
    MacroEditor macroEditor_;
    MacroRecorder recorder_;
    KeyEditor editor_;
    AutoProfileSwitch autoProfile_;
};

} // namespace vexlo::session
