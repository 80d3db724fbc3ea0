#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "device/Commands.h"
#include "lighting/KeyboardView.h"
#include "lighting/LightingEdits.h"
#include "lighting/LightingPreview.h"
#include "lighting/LightingRecord.h"
#include "lighting/ModeTable.h"
#include "profiles/ConfigImage.h"
#include "session/ProfileManager.h"
#include "session/SessionPrompts.h"
#include "session/SessionView.h"
#include "settings/AppPaths.h"
#include "settings/UserDataFolder.h"

namespace vexlo::device {
class DeviceLink;
}
namespace vexlo::settings {
class Texts;
class FrameworkStore;
}

namespace vexlo::session {

// What a session works with; every reference must outlive the session.
struct SessionEnvironment {
    device::DeviceLink& link;
    SessionPrompts& prompts;
    const settings::Texts& texts;
    const settings::FrameworkStore& store; // section "PROFILES"
    settings::UserDataFolder userData;
    settings::AppPaths paths;
};

// The outcome of a backup.
enum class BackupResult {
    Done,
    Cancelled, // the file dialog was cancelled
    WriteFailed, // the file could not be written
};

// The outcome of a restore.
enum class RestoreResult {
    Done,
    Cancelled, // the file dialog was cancelled
    BadFile, // not a profile file, or unreadable: nothing changed
    MacrosTooLong, // the image is the file's, but its macros do not fit the keyboard (not written)
    KeyboardFailed, // the image is the file's, but writing it to the keyboard failed
};

// What a click on a key button of the on-screen keyboard leads to.
enum class KeyClickResult {
    None, // nothing happens
    Painted, // the key took the user-mode paint colour (and was written)
    OpenEditor, // the window opens the composite key editor for the control
};

inline constexpr int kProfileMenuFirstCommand = 9000; // "default profile": SelectProfile(-1)
inline constexpr int kProfileMenuLastCommand = 9200;
inline constexpr int kProfileMenuProfileCommand = 9001; // 9001..9003: profiles 0..2
inline constexpr int kUserModeCount = 10;
inline constexpr std::size_t kKeyColourBytesWritten = 432; // 8 transfers of 54 bytes

// The configuration session of the main window: the copies of the keyboard's memory, the
// configuration image with its locks, the lighting state and every operation the window
// performs on them. Headless: the window binds its controls to the view state exposed here,
// and questions go through SessionPrompts. Not thread-safe: every call belongs to the window's
// thread (the device threads reach it only through the window's event queue). Calls block
// for the length of their transfers; failed live writes are not reported (the next re-read
// shows the keyboard's truth).
class ConfigSession {
public:
    // Seeds the link's factory key map with the built-in one unless a keyboard's was read.
    explicit ConfigSession(const SessionEnvironment& environment);
    ConfigSession(const ConfigSession&) = delete;
    ConfigSession& operator=(const ConfigSession&) = delete;

    // --- The keyboard comes and goes -------------------------------------------------------

    // The attach has finished (factory key map and macro capacity read): rebuilds the image
    // from the keyboard through the cache file, shows the active profile, re-reads lighting.
    void OnProfileSync();
    // The keyboard was removed: asks the window to close the editing dialogs and closes the
    // profile manager without applying.
    void OnKeyboardRemoved();
    // The keyboard changed its lighting itself (event 0x0401).
    void OnKeyboardLightingChanged();
    // The keyboard changed its active profile itself (event 0x0402); the window then shows
    // the profile the keyboard reported.
    void OnKeyboardProfileChanged();

    // Re-reads the status block and the three lighting records. Returns 0, or -1 when the
    // status block cannot be read (nothing else changes then). attachPath: the panel flag is
    // taken exactly from wskb.ini and the user-mode names are reloaded.
    int ReadLightingConfiguration(bool attachPath = false);
    // Sets every lighting control of the view from the status block and LightingState.
    void RefreshLightingControls();

    // Rebuilds the image from the keyboard through the cache file (an empty image when the
    // active profile is unknown or the export fails) and shows the active profile's
    // assignments. Unless keepApplyState, PendingChanges is cleared.
    void RefreshFromKeyboard(bool keepApplyState);

    // --- Profiles ---------------------------------------------------------------------------

    // Profile button n (0..2).
    void OnProfileButton(int n);
    // Makes n the keyboard's active profile, settling unsaved edits first (Yes applies, No
    // discards). n >= 3 counts as 0; a negative n changes no profile. Returns 1 when the switch
    // was made, 0 when refused (the key editor is open).
    int SelectProfile(int n);
    // Commands 9000..9200 of the profile popup menu; others are ignored.
    void OnProfileMenuCommand(int command);
    // Refills the profile popup menu and the profile manager button's caption and tool tip.
    void RebuildProfileMenu();
    // Report-rate button k (0..3): written at once.
    void OnReportRateButton(int k);

    // --- Staged assignment edits --------------------------------------------------------------

    // Saves the cache file and uploads the active profile's key map and the macro area when
    // there are pending edits (all three key maps when a restore is pending); shows the
    // progress indicator meanwhile.
    void ApplyChanges();
    // Writes the macro area and the active profile's key map (allProfiles: all three).
    // Returns 1 when the last key-map write succeeded; 0 when the macros do not fit (nothing
    // written), the active profile is unknown or a write failed.
    int UploadProfileImage(bool allProfiles);
    // Asks, then resets the active profile's assignments (and with the panel on its lighting
    // and user colours) and applies.
    void ResetProfileToDefault();
    // Menu commands: save the image to a chosen file / load one, upload it to all profiles.
    // Cancelled when the file dialog is cancelled; otherwise as Backup(path) / Restore(path).
    BackupResult Backup();
    RestoreResult Restore();
    // Writes the image, as it stands, as a profile file. Blocks for the file write only.
    BackupResult Backup(const std::filesystem::path& path);
    // Checks and reads the file aside (a bad file shows its message, then MAIN_PROMPT_INPORT,
    // and changes nothing), then makes it the image, saves the cache file and uploads the
    // macros and all three key maps. An upload that fails or is refused leaves the restore
    // pending: Apply is enabled and uploads all three key maps. Blocks for the transfers.
    RestoreResult Restore(const std::filesystem::path& path);
    // An editor changed an assignment in the image (under CfgLock): Apply becomes enabled.
    void MarkAssignmentsChanged();
    // Stores an assignment of a key as the key editor does: under CfgLock frees the text the
    // entry carried, sets the entry and, for the text-carrying kinds (program, text), its
    // text; then marks the edit pending. Nothing is written to the keyboard (Apply does).
    // A profile or key outside the image is ignored.
    void StoreAssignment(
        int profile, keys::KeyIndex key, const keys::KeyEntry& entry, std::u16string text = {});
    // The composite key editor opened or closed (profile switches are refused while it is open).
    void SetKeyEditorOpen(bool open) { keyEditorOpen_ = open; }

    // --- Lighting -----------------------------------------------------------------------------

    void OnModeSelected(int position);
    // WM_SLIDER_POSITION from the brightness (1178) or speed (1179) slider.
    void OnSliderPosition(int controlId, int position);
    // Direction images: lighting::kDirectionForward (1149) or kDirectionBackward (1150).
    void OnDirectionClicked(std::uint8_t direction);
    // A colour chosen on either colour button (1152, 1155).
    void OnColourChosen(Colour colour);
    // Either multicolour toggle (1156, 1175).
    void OnMulticolourToggled();
    // Four-colour choice 0..3 (1194..1197).
    void OnFourColourChosen(int choice);
    // The panel switch (1167). Switching on settles unsaved edits first and may be refused;
    // the preview then goes on from the step where switching off left it.
    void OnLightingPanelSwitch();
    void SetLightingPanelOff();
    // The lighting half of reset to default.
    void WriteDefaultLighting();
    // Timer 1052 (every 50 ms): one preview step on the key buttons while the panel is on.
    void PreviewTick();

    // --- Key buttons and user modes ---------------------------------------------------------

    KeyClickResult OnKeyButtonClicked(int controlId);
    void OnUserModeSelected(int index);
    // Stores the name of the selected user mode, then shows it in the list. A name with a
    // line break is refused (USER_MODE_NAME_REFUSED), a failed write is reported
    // (USER_MODE_NAME_NOT_SAVED); either way the list keeps the stored name.
    void OnUserModeRenamed(const std::string& name);
    void OnPaintColourChosen(Colour colour);
    void OnBaseColourChosen(Colour colour);
    void OnToolChosen(int tool);
    // Loads the selected user mode of the shown profile into KeyColourTable and the marks;
    // writes the page to the keyboard when write is set.
    void LoadUserMode(bool write = true);
    // Reloads the ten names of the shown profile, then LoadUserMode.
    void FillUserModeList();

    // Assignment face of the key buttons for a profile's table (checked, tool tips).
    void RefreshKeyButtons(int profile);
    void PaintKeysFromTable();
    void ClearKeyColours();
    void RecomputeBaseMarks();

    // --- State --------------------------------------------------------------------------------

    const std::array<std::uint8_t, device::kStatusBlockSize>& StatusBlock() const { return statusBlock_; }
    const std::array<lighting::LightingRecord, 3>& LightingRecords() const { return lightingRecords_; }
    using KeyColourPage = std::array<std::uint8_t, device::kKeyColourPageSize>;
    const std::array<KeyColourPage, 3>& KeyColourTable() const { return keyColourTable_; }
    const lighting::LightingState& LightingState() const { return lightingState_; }
    const lighting::ModeTable& ModeTable() const { return modeTable_; }
    int ShownProfile() const { return shownProfile_; }
    // The keyboard's active profile (GetCurrentProfile): 0..2, or -1 when unknown. May read
    // the status block once when nothing is cached.
    int ActiveProfile();
    bool PendingChanges() const { return pendingChanges_; }
    // The last status block lists the user mode (20).
    bool OffersUserMode() const;
    int PaintTool() const { return paintTool_; }

    // The configuration image; touch it only with Image().CfgLock held.
    profiles::ConfigImage& Image() { return config_; }
    std::recursive_mutex& MacroLock() { return macroLock_; }
    std::filesystem::path ProfileCachePath() const;
    ProfileManager& Profiles() { return profileManager_; }

    // --- View -----------------------------------------------------------------------------------

    const LightingView& Lighting() const { return view_; }
    const std::array<KeyButtonView, lighting::kKeyButtonCount>& KeyButtons() const { return keyButtons_; }
    const KeyButtonView* KeyButton(int controlId) const;
    int PressedProfileButton() const { return pressedProfile_; } // -1 none
    bool ApplyEnabled() const { return pendingChanges_; }
    bool ProgressVisible() const { return progressVisible_; }
    const std::vector<ProfileMenuItem>& ProfileMenu() const { return profileMenu_; }
    const std::string& ProfileButtonCaption() const { return profileButtonCaption_; }
    const std::string& ProfileButtonToolTip() const { return profileButtonToolTip_; }

private:
    friend class ProfileManager;

    // Clearing also drops a pending restore.
    void SetPendingChanges(bool pending)
    {
        pendingChanges_ = pending;
        pendingRestore_ = pendingRestore_ && pending;
    }
    enum class UploadResult { Written, MacrosTooLong, Failed };
    UploadResult Upload(bool allProfiles);
    bool ReloadImageFromCache();

    // Lighting helpers.
    void SendParamWrites(const lighting::LightingWrites& writes);
    void ShowControlsOfMode(std::uint8_t code);
    void HideLightingControls();
    void ShowDirection(std::uint8_t code);
    void ShowSliders();
    void ShowColour();
    void ShowFourColour();
    std::uint8_t SelectedModeCode() const;
    void WritePanelFlag(bool on) const;
    int PanelFlagInFile() const;

    // User-mode helpers.
    std::filesystem::path ColourFileOf(int profile) const;
    void LoadUserModeOf(int profile, bool write);
    void ReloadUserModeNames();
    void WriteKeyColourPage(int profile);
    void SaveUserModeSettings();
    void SaveKeyColour(int slot, Colour colour, bool mark);
    void RefreshUserControls();
    void ResetUserColourFile();
    bool PaintKey(int controlId);
    Colour SlotColour(int profile, int slot) const;
    void SetSlotColour(int profile, int slot, Colour colour);
    std::string KeyToolTip(int buttonIndex, const keys::KeyEntry& entry) const;

    device::DeviceLink& link_;
    SessionPrompts& prompts_;
    const settings::Texts& texts_;
    const settings::FrameworkStore& store_;
    settings::UserDataFolder userData_;
    settings::AppPaths paths_;

    std::array<std::uint8_t, device::kStatusBlockSize> statusBlock_ {};
    std::array<lighting::LightingRecord, 3> lightingRecords_ {};
    std::array<KeyColourPage, 3> keyColourTable_ {};
    lighting::LightingState lightingState_;
    lighting::ModeTable modeTable_;
    lighting::LightingPreview preview_;
    int shownProfile_ = 0;
    bool pendingChanges_ = false;
    bool pendingRestore_ = false; // a restore not yet on the keyboard: Apply writes all profiles
    bool keyEditorOpen_ = false;
    bool selectPromptShown_ = false;

    profiles::ConfigImage config_;
    std::recursive_mutex macroLock_;
    profiles::ConfigImage uploadCopy_;

    int userModeIndex_ = 0;
    int paintTool_ = 0;
    Colour paintColour_ = 0;
    Colour baseColour_ = 0;

    LightingView view_;
    std::array<KeyButtonView, lighting::kKeyButtonCount> keyButtons_ {};
    int pressedProfile_ = -1;
    bool progressVisible_ = false;
    std::vector<ProfileMenuItem> profileMenu_;
    std::string profileButtonCaption_;
    std::string profileButtonToolTip_;

    ProfileManager profileManager_;
};

} // namespace vexlo::session
