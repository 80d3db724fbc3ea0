// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "keys/KeyEntry.h"
#include "profiles/ConfigImage.h"

namespace vexlo::session {

class KeyButtons;
class LightingPanel;
class SessionContext;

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
    NotKept, // no safety copy of the keyboard could be kept (said in a message): nothing changed
    CacheNotWritten, // the keyboard holds the file, but the cache file could not be written (said)
};

// The configuration image between the keyboard, the cache file and profile files: staged
// assignment edits, Apply, upload, reset to default, backup and restore. Blocks for the
// transfers and file writes it makes.
class ImageTransfer {
public:
    ImageTransfer(SessionContext& context, KeyButtons& keys, LightingPanel& lighting);

    // Rebuilds the image from the keyboard through the cache file (an empty image when the
    // active profile is unknown or the export fails) and shows the active profile's
    // assignments. Unless keepApplyState, PendingChanges is cleared.
    void RefreshFromKeyboard(bool keepApplyState);
    // Replaces the image with the cache file's. Returns false (image unchanged) when the
    // file cannot be read.
    bool ReloadImageFromCache();

    // Saves the cache file and uploads the active profile's key map and the macro area when
    // there are pending edits (all three key maps when a restore is pending); shows the
    // progress indicator meanwhile. A cache file that cannot be written is said with its cause.
    void ApplyChanges();
    // Writes the macro area and the active profile's key map (allProfiles: all three).
    // Returns 1 when the last key-map write succeeded; 0 when the macros do not fit (nothing
    // written), the active profile is unknown or a write failed.
    int UploadProfileImage(bool allProfiles);
    // Asks, keeps a dated safety copy, then resets the active profile's assignments (and with the panel on
    // its lighting and user colours) and applies.
    void ResetProfileToDefault();
    // Menu commands: save the image to a chosen file / load one, upload it to all profiles.
    // Cancelled when the file dialog is cancelled or the restore is not confirmed (asked once
    // the file is read, naming it); otherwise as Backup(path) / Restore(path). A written
    // backup is said with its path, one that cannot be written with its cause; a finished
    // restore is said with the file's name.
    BackupResult Backup();
    RestoreResult Restore();
    // Writes the image, as it stands, as a profile file. Blocks for the file write only.
    // `error` (optional) receives the cause of a failed write.
    BackupResult Backup(const std::filesystem::path& path, std::error_code* error = nullptr);
    // Checks and reads the file aside (a bad file shows its message, then MAIN_PROMPT_INPORT,
    // and changes nothing), then makes it the image, saves the cache file and uploads the
    // macros and all three key maps. An upload that fails or is refused leaves the restore
    // pending: Apply is enabled and uploads all three key maps. Blocks for the transfers.
    RestoreResult Restore(const std::filesystem::path& path);
    // The second half of Restore(path) for an image read and checked elsewhere (a profile
    // kept as text): makes it the image, saves the cache file, uploads it to all profiles.
    // Keeps a dated safety copy of the keyboard first (NotKept when it cannot be kept).
    // Returns Done, MacrosTooLong or KeyboardFailed (the restore then stays pending), or
    // CacheNotWritten when only the cache file failed (its message, with the cause, shown).
    RestoreResult RestoreImage(const profiles::ConfigImage& loaded);
    // An editor changed an assignment in the image (under CfgLock): Apply becomes enabled.
    void MarkAssignmentsChanged();
    // Stores an assignment of a key as the key editor does: under CfgLock frees the text the
    // entry carried, sets the entry and, for the text-carrying kinds (program, text), its
    // text; then marks the edit pending. Nothing is written to the keyboard (Apply does).
    // A profile or key outside the image is ignored.
    void StoreAssignment(
        int profile, keys::KeyIndex key, const keys::KeyEntry& entry, std::u16string text = {});

    bool ProgressVisible() const { return progressVisible_; }

private:
    enum class UploadResult { Written, MacrosTooLong, Failed };
    // Checks the file and reads it into `loaded`; a bad file shows its message, then
    // MAIN_PROMPT_INPORT, and gives false.
    bool ReadProfileFileAside(const std::filesystem::path& path, profiles::ConfigImage& loaded);
    UploadResult Upload(bool allProfiles);

    SessionContext& context_;
    KeyButtons& keys_;
    LightingPanel& lighting_;
    profiles::ConfigImage uploadCopy_;
    bool progressVisible_ = false;
};

} // namespace vexlo::session
