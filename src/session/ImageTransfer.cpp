// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/ImageTransfer.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "keys/KeyTables.h"
#include "keys/KeymapCodec.h"
#include "macros/MacroArea.h"
#include "profiles/ImageUpload.h"
#include "profiles/KeyboardProfiles.h"
#include "profiles/ProfileCache.h"
#include "profiles/ProfileFile.h"
#include "session/EditRecording.h"
#include "session/KeyButtons.h"
#include "session/LightingPanel.h"
#include "session/ProfileFileChoice.h"
#include "session/SessionContext.h"
#include "session/TextConversion.h"
#include "settings/FileProblems.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

namespace vexlo::session {

namespace {

// Says that the keyboard holds what was written but the cache file does not. A cache file
// that does not exist (set aside, or never made) is not kept in step, and not said.
bool CacheSaved(SessionContext& context, int saved, const std::error_code& error)
{
    // A missing cache file counts as success here, so RestoreImage can still report Done for it.
    // Other failures show their cause and give false. ApplyChanges ignores this answer and tests
    // the raw save result itself.
    if (saved == 1 || error == std::errc::no_such_file_or_directory)
        return true;
    context.Prompts().ShowMessage(settings::textkey::FILE_CACHE_NOT_WRITTEN,
        settings::DescribeFileError(context.Texts(), context.ProfileCachePath(), error));
    return false;
}

} // namespace

// The three collaborators are held by reference and must outlive this object. Several methods hold
// the image's CfgLock while they call Upload or KeyButtons::RefreshAssignments, which take it
// again on the same thread, so that lock has to be re-entrant.
ImageTransfer::ImageTransfer(SessionContext& context, KeyButtons& keys, LightingPanel& lighting)
    : context_(context)
    , keys_(keys)
    , lighting_(lighting)
{
}

void ImageTransfer::RefreshFromKeyboard(bool keepApplyState)
{
    const SessionContext::Batch batch(context_);
    // Macro names are kept as UTF-16 while the texts are UTF-8, so the prefix is converted before
    // the refresh gets it.
    const std::u16string macroPrefix
        = Utf8ToUtf16(context_.Texts().GetText(settings::textkey::MACRO_NEW_PREFIX));
    // The refresh calls back with the profile whose assignments are to be shown, so the buttons
    // are redrawn from within this call and not after it.
    const profiles::RefreshResult result = profiles::RefreshFromKeyboard(context_.Link(), context_.Image(),
        context_.UserData(), context_.Paths(), macroPrefix, keepApplyState,
        [this](int profile) { keys_.RefreshAssignments(profile); });
    if (result.cacheError)
        context_.Prompts().ShowMessage(settings::textkey::FILE_CACHE_NOT_WRITTEN,
            settings::DescribeFileError(context_.Texts(), result.cachePath, result.cacheError));
    context_.Changed(SessionChange::Macros);
    // Undo steps hold only the pieces that differed from the previous image. Applied to a rebuilt
    // image they would mix old bytes into new content, so they are dropped whenever the image is
    // replaced.
    context_.ClearEditHistory();
    // The refresh itself decides whether Apply is to be switched off; keepApplyState is only an
    // input to that decision.
    if (result.disableApply)
        context_.SetPendingChanges(false);
}

bool ImageTransfer::ReloadImageFromCache()
{
    profiles::ConfigImage& image = context_.Image();
    std::lock_guard lock(image.CfgLock);
    // The file is loaded into a separate image first, and the real one is assigned only after the
    // load gives 1. A read that breaks off halfway therefore leaves the image, its macros and the
    // undo history as they were.
    profiles::ConfigImage loaded;
    loaded.ReleaseAll();
    if (profiles::LoadProfileFile(loaded, context_.ProfileCachePath()) != 1)
        return false;
    image = loaded;
    context_.Changed(SessionChange::Macros);
    context_.ClearEditHistory();
    return true;
}

// Without pending changes this only shows and hides the progress indicator. Otherwise CfgLock is
// held across both the save and the upload, so the cache file and the keyboard receive the same
// state of the image.
void ImageTransfer::ApplyChanges()
{
    const SessionContext::Batch batch(context_);
    progressVisible_ = true;
    context_.Prompts().ShowProgress(true);
    if (context_.PendingChanges()) {
        profiles::ConfigImage& image = context_.Image();
        std::lock_guard lock(image.CfgLock);
        std::error_code cacheError;
        const int saved = profiles::SaveProfileCache(image, context_.ProfileCachePath(), &cacheError);
        // The upload is tried even when the cache save has failed. A pending restore widens it
        // from the active profile to the three profiles.
        const int uploaded = UploadProfileImage(context_.PendingRestore());
        CacheSaved(context_, saved, cacheError);
        // Both results must be 1 before the edits stop being pending. With saved 1 and uploaded 0,
        // for example, Apply stays enabled and the undo history is kept, so the user can try again
        // or step back.
        if (saved == 1 && uploaded == 1) {
            context_.SetPendingChanges(false);
            context_.ClearEditHistory();
        }
    }
    progressVisible_ = false;
    context_.Prompts().ShowProgress(false);
}

// Flattens the outcome for callers that need only success or not: macros that do not fit and a
// failed write both become 0.
int ImageTransfer::UploadProfileImage(bool allProfiles)
{
    return Upload(allProfiles) == UploadResult::Written ? 1 : 0;
}

ImageTransfer::UploadResult ImageTransfer::Upload(bool allProfiles)
{
    device::DeviceLink& link = context_.Link();
    SessionPrompts& prompts = context_.Prompts();
    // The macro lock is held to the end of the transfer. It also guards uploadCopy_, a member that
    // is used only in this method, so two uploads cannot overwrite each other's copy.
    std::lock_guard macroLock(context_.MacroLock());
    {
        // CfgLock is needed only while the copy is made. Encoding and sending then work from the
        // copy, so this method does not itself keep the image locked during the slow transfer,
        // though a caller may.
        std::lock_guard cfgLock(context_.Image().CfgLock);
        uploadCopy_ = context_.Image();
    }

    // Macros that do not fit are said before anything else, even when the profile is unknown.
    std::vector<int> chosen { 0, 1, 2 };
    const int active = context_.ActiveProfile();
    // An unknown active profile gives an empty list, not an early return. With active at -1, the
    // macros are still encoded and checked for size below, and the upload stops only after that
    // check.
    if (!allProfiles)
        chosen = active < 0 ? std::vector<int> {} : std::vector<int> { active };
    const std::optional<profiles::ImageUpload> upload
        = profiles::EncodeImageUpload(uploadCopy_, chosen, link.MacroCapacity(), link.DefaultKeymap());
    if (!upload) {
        prompts.ShowMessage(settings::textkey::EXTRA_MACRO_TOO_LONG, {}, true);
        return UploadResult::MacrosTooLong;
    }
    if (!allProfiles && active < 0)
        return UploadResult::Failed; // no keyboard, or it does not tell its profile: write nothing

    // The result follows this one status. The message about tight space is extra information for
    // an upload sent without names and does not turn a successful write into a failure.
    const device::CommandStatus last = profiles::SendImageUpload(link, *upload);
    if (!upload->withNames)
        prompts.ShowMessage(settings::textkey::EXTRA_PROFILE_SPACE_TIGHT, {}, true);
    return last == device::kCommandOk ? UploadResult::Written : UploadResult::Failed;
}

void ImageTransfer::ResetProfileToDefault()
{
    const SessionContext::Batch batch(context_);
    // The order matters: the safety copy is made only after a yes, and a copy that cannot be kept
    // ends the reset before the image is touched.
    if (!context_.Prompts().AskYesNo(settings::textkey::MAIN_PROMPT_DEFAULT) || !context_.KeepDatedCopy())
        return;
    // The recording is opened before the first entry changes and finished after the last, because
    // an undo step needs both sides of the change.
    EditRecording recording(context_);
    {
        profiles::ConfigImage& image = context_.Image();
        std::lock_guard lock(image.CfgLock);
        const int active = context_.ActiveProfile();
        if (active >= 0) {
            const keys::KeyTable cleared = keys::ClearedKeyTable();
            for (const keys::MainKey& key : keys::MainKeyList) {
                const keys::KeyIndex index = keys::KeyIndexOfControl(key.controlId);
                // A control without a place in the key table gives a negative index, which must
                // not reach the cast below: it would become a huge array position.
                if (index >= 0)
                    image.SetEntry(active, index, cleared[std::size_t(index)]);
            }
            // The macro keys lie next to each other in the table, so j = 2 addresses
            // kFirstMacroKeyIndex + 2.
            for (int j = 0; j < keys::kMacroKeyButtons; ++j) {
                const keys::KeyIndex index = keys::kFirstMacroKeyIndex + j;
                image.SetEntry(active, index, cleared[std::size_t(index)]);
            }
            keys_.RefreshAssignments(active);
            // The key is given as -1 because the step covers the whole profile. It can be undone
            // only if the apply below fails, since a successful apply clears the history.
            recording.Finish({ EditStepName::Kind::Defaults, active, -1, {} });
        }
        context_.SetPendingChanges(true);
    }
    if (lighting_.PanelOn())
        lighting_.WriteDefaultLighting();
    // This relies on the pending flag set above; without it ApplyChanges would neither save nor
    // upload. It runs after the lock scope and takes CfgLock itself.
    ApplyChanges();
}

BackupResult ImageTransfer::Backup()
{
    const auto path = context_.Prompts().ChooseFile(ProfileFileChoice(FileChoice::Kind::Save));
    if (!path)
        return BackupResult::Cancelled;
    std::error_code error;
    const BackupResult result = Backup(*path, &error);
    if (result == BackupResult::WriteFailed)
        context_.Prompts().ShowMessage(settings::textkey::FILE_BACKUP_NOT_WRITTEN,
            settings::DescribeFileError(context_.Texts(), *path, error));
    else
        context_.Prompts().ShowMessage(settings::textkey::FILE_BACKUP_WRITTEN, path->string());
    return result;
}

BackupResult ImageTransfer::Backup(const std::filesystem::path& path, std::error_code* error)
{
    // The lock is held for the whole file write, so an edit on another thread cannot leave the
    // file half old and half new.
    std::lock_guard lock(context_.Image().CfgLock);
    return profiles::SaveProfileFile(context_.Image(), path, error) == 1 ? BackupResult::Done
                                                                         : BackupResult::WriteFailed;
}

RestoreResult ImageTransfer::Restore()
{
    const auto path = context_.Prompts().ChooseFile(ProfileFileChoice(FileChoice::Kind::Open));
    if (!path)
        return RestoreResult::Cancelled;
    const SessionContext::Batch batch(context_);
    profiles::ConfigImage loaded;
    if (!ReadProfileFileAside(*path, loaded))
        return RestoreResult::BadFile;
    // Only a file that can be restored is asked about: all three profiles are replaced.
    const std::string name = path->filename().string();
    // Up to this question nothing but the local image has been filled, so answering no needs no
    // undoing.
    if (!context_.Prompts().AskYesNo(settings::textkey::FILE_RESTORE_QUESTION, name))
        return RestoreResult::Cancelled;
    const RestoreResult result = RestoreImage(loaded);
    // Only full success is announced here. The other outcomes go back to the caller, some of them
    // after their own message.
    if (result == RestoreResult::Done)
        context_.Prompts().ShowMessage(settings::textkey::FILE_RESTORE_DONE, name);
    return result;
}

RestoreResult ImageTransfer::Restore(const std::filesystem::path& path)
{
    const SessionContext::Batch batch(context_);
    profiles::ConfigImage loaded;
    if (!ReadProfileFileAside(path, loaded))
        return RestoreResult::BadFile;
    return RestoreImage(loaded);
}

bool ImageTransfer::ReadProfileFileAside(const std::filesystem::path& path, profiles::ConfigImage& loaded)
{
    const int valid = profiles::ValidateProfileFile(
        path, [this](std::string_view textKey, const std::filesystem::path& bad) {
            context_.Prompts().ShowMessage(textKey, bad.string());
        });
    // The file is read aside first, so a file that breaks off after a valid header leaves
    // the image (and the keyboard) as they were.
    loaded.ReleaseAll();
    // The load is attempted only for a file that passed validation. A file that fails there may
    // therefore show two messages: the specific one from the callback and then this general one.
    if (valid != 1 || profiles::LoadProfileFile(loaded, path) != 1) {
        context_.Prompts().ShowMessage(settings::textkey::MAIN_PROMPT_INPORT);
        return false;
    }
    return true;
}

RestoreResult ImageTransfer::RestoreImage(const profiles::ConfigImage& loaded)
{
    const SessionContext::Batch batch(context_);
    // This has to come before the assignment below, while there is still a way out with nothing
    // changed.
    if (!context_.KeepDatedCopy())
        return RestoreResult::NotKept;
    UploadResult uploaded = UploadResult::Failed;
    int saved = 0;
    std::error_code cacheError;
    {
        profiles::ConfigImage& image = context_.Image();
        std::lock_guard lock(image.CfgLock);
        image = loaded;
        context_.ClearEditHistory();
        // The cache is written first, but its result does not hold back the upload. Both happen
        // under one lock, so they take the same image.
        saved = profiles::SaveProfileCache(image, context_.ProfileCachePath(), &cacheError);
        uploaded = Upload(true);
        keys_.RefreshAssignments(context_.ActiveProfile());
    }
    // The cache message waits until the upload is over and this method's lock is released, so an
    // open message does not hold up other users of the image.
    const bool cacheSaved = CacheSaved(context_, saved, cacheError);
    context_.Changed(SessionChange::Macros);
    // Until the keyboard holds the file, the restore stays pending for Apply to try again.
    context_.SetPendingChanges(uploaded != UploadResult::Written);
    context_.SetPendingRestore(uploaded != UploadResult::Written);
    // The upload outcome takes precedence. If both the cache save and the upload failed, the
    // caller gets the upload's failure, and the cache problem has been told by its message only.
    switch (uploaded) {
    case UploadResult::Written:
        return cacheSaved ? RestoreResult::Done : RestoreResult::CacheNotWritten;
    case UploadResult::MacrosTooLong:
        return RestoreResult::MacrosTooLong;
    case UploadResult::Failed:
        break;
    }
    return RestoreResult::KeyboardFailed;
}

void ImageTransfer::MarkAssignmentsChanged()
{
    context_.SetPendingChanges(true);
}

void ImageTransfer::StoreAssignment(
    int profile, keys::KeyIndex key, const keys::KeyEntry& entry, std::u16string text)
{
    // Both numbers are checked before they are combined into one entry number, where a key past
    // the end of its table could otherwise land on another profile's entry.
    if (profile < 0 || profile >= device::kProfileCount || key < 0 || key >= profiles::kEntriesPerTable)
        return;
    const SessionContext::Batch batch(context_);
    EditRecording recording(context_);
    {
        profiles::ConfigImage& image = context_.Image();
        std::lock_guard lock(image.CfgLock);
        const int globalEntry = profiles::GlobalEntryNumber(profile, key);
        // The old text is cleared whatever the new kind is. When a key goes from a text to a plain
        // key, nothing below would replace the text, and it would stay attached to the entry.
        image.ClearKeyPath(globalEntry);
        image.SetEntry(profile, key, entry);
        if (entry.kind == keys::KIND_PROGRAM || entry.kind == keys::KIND_TEXT)
            image.SetKeyPath(globalEntry, std::move(text));
    }
    recording.Finish({ EditStepName::Kind::Assignment, profile, key, entry });
    MarkAssignmentsChanged();
}

} // namespace vexlo::session
