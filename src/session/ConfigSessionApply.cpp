/*
 * Moves the key assignments and macros between config_, the disk and the keyboard. Key edits land
 * in config_ and wait as pending changes until ApplyChanges saves the cache and uploads. Restore
 * replaces the whole image from a file and uploads it itself, while ResetProfileToDefault edits
 * the active profile and then goes through ApplyChanges. Both ways end in Upload, which works on
 * uploadCopy_ and not on config_. CfgLock is taken again by Upload while a caller here already
 * holds it, so it has to allow a second lock by the same thread.
 */
#include "session/ConfigSession.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "keys/KeyTables.h"
#include "keys/KeymapCodec.h"
#include "macros/MacroArea.h"
#include "profiles/ProfileFile.h"
#include "settings/TextKeys.h"

namespace vexlo::session {

namespace {

constexpr const char* kProfileFileExtension = "vxl";
constexpr const char* kProfileFileInitialName = "*.vxl";
constexpr const char* kProfileFileFilter = "(*.vxl)|*.vxl|(*.*)|*.*||";

// The file dialog of the backup and restore commands.
FileChoice ProfileFileChoice(FileChoice::Kind kind)
{
    FileChoice choice;
    choice.kind = kind;
    choice.defaultExtension = kProfileFileExtension;
    choice.initialName = kProfileFileInitialName;
    choice.filter = kProfileFileFilter;
    choice.hideReadOnly = true;
    return choice;
}

} // namespace

// The progress display is shown and hidden even when nothing is pending. The upload runs whether
// or not the cache was saved, but the changes stay pending unless both report 1, so a later call
// tries again.
void ConfigSession::ApplyChanges()
{
    progressVisible_ = true;
    prompts_.ShowProgress(true);
    if (pendingChanges_) {
        std::lock_guard lock(config_.CfgLock);
        const int saved = profiles::SaveProfileCache(config_, ProfileCachePath());
        const int uploaded = UploadProfileImage(pendingRestore_);
        if (saved == 1 && uploaded == 1)
            SetPendingChanges(false);
    }
    progressVisible_ = false;
    prompts_.ShowProgress(false);
}

int ConfigSession::UploadProfileImage(bool allProfiles)
{
    return Upload(allProfiles) == UploadResult::Written ? 1 : 0;
}

// Everything that can be refused is checked and encoded before CmdBegin, so a macro list that is
// too long leaves the keyboard unwritten.
ConfigSession::UploadResult ConfigSession::Upload(bool allProfiles)
{
    // Held to the end of the method, because uploadCopy_ is shared by all uploads and must not be
    // replaced while it is being encoded.
    std::lock_guard macroLock(macroLock_);
    {
        std::lock_guard cfgLock(config_.CfgLock);
        uploadCopy_ = config_;
    }

    // Macro names are dropped before an upload is refused. With a capacity of 1000, sizes of 1100
    // with names and 900 without still upload, just without the names; 1010 without names is
    // refused.
    const macros::MacroAreaSizes sizes = macros::MacroAreaSize(uploadCopy_.macros);
    const std::size_t capacity = link_.MacroCapacity();
    if (sizes.withoutNames > capacity) {
        prompts_.ShowMessage(settings::textkey::EXTRA_MACRO_TOO_LONG, {}, true);
        return UploadResult::MacrosTooLong;
    }
    const bool withNames = sizes.withNames <= capacity;

    std::vector<int> profiles;
    // After a restore each profile may differ from the keyboard, so all three keymaps are written;
    // otherwise only the active one is.
    if (allProfiles) {
        profiles = { 0, 1, 2 };
    } else {
        const int active = ActiveProfile();
        if (active < 0)
            return UploadResult::Failed; // no keyboard, or it does not tell its profile: write nothing
        profiles = { active };
    }

    // The buffer size and the withNames flag passed to the encoder must describe the same variant.
    std::vector<std::uint8_t> area(withNames ? sizes.withNames : sizes.withoutNames);
    if (!macros::EncodeMacroArea(uploadCopy_.macros, area, withNames)) {
        // More macros than the keyboard can number: nothing is written.
        prompts_.ShowMessage(settings::textkey::EXTRA_MACRO_TOO_LONG, {}, true);
        return UploadResult::MacrosTooLong;
    }

    const keys::KeymapBuffer defaultKeymap = link_.DefaultKeymap();
    const keys::MacroIdToPositionFn macroPosition = macros::MacroPositionsOf(uploadCopy_.macros);
    std::vector<keys::KeymapBuffer> blocks(profiles.size());
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        // Each block starts as the default keymap, so bytes the encoder leaves alone keep their
        // default value.
        blocks[i] = defaultKeymap;
        keys::EncodeKeymapBlock(uploadCopy_.Table(profiles[i]), defaultKeymap, macroPosition, blocks[i]);
    }

    // One transaction carries the macro area and then the keymaps, whose macro entries are encoded
    // as positions in that area.
    device::CmdBegin(link_);
    device::CmdWriteMacros(link_, area);
    device::CommandStatus last = device::kCommandNoReply;
    for (std::size_t i = 0; i < profiles.size(); ++i)
        last = device::CmdWriteKeymap(link_, profiles[i], blocks[i]);
    device::CmdEnd(link_);

    // Dropped names do not count as a failure: the user is told, and the result still depends on
    // the keyboard's reply.
    if (!withNames)
        prompts_.ShowMessage(settings::textkey::EXTRA_PROFILE_SPACE_TIGHT, {}, true);
    return last == device::kCommandOk ? UploadResult::Written : UploadResult::Failed;
}

void ConfigSession::ResetProfileToDefault()
{
    if (!prompts_.AskYesNo(settings::textkey::MAIN_PROMPT_DEFAULT))
        return;
    {
        std::lock_guard lock(config_.CfgLock);
        const int active = ActiveProfile();
        if (active >= 0) {
            const keys::KeyTable cleared = keys::ClearedKeyTable();
            // The main keys are found through their control ids, and those without a table index
            // are skipped. The macro keys below need no lookup, as their indexes follow one
            // another.
            for (const keys::MainKey& key : keys::MainKeyList) {
                const keys::KeyIndex index = keys::KeyIndexOfControl(key.controlId);
                if (index >= 0)
                    config_.SetEntry(active, index, cleared[std::size_t(index)]);
            }
            for (int j = 0; j < keys::kMacroKeyButtons; ++j) {
                const keys::KeyIndex index = keys::kFirstMacroKeyIndex + j;
                config_.SetEntry(active, index, cleared[std::size_t(index)]);
            }
            RefreshKeyButtons(active);
        }
        // ApplyChanges uploads only when changes are pending, so this has to be set before it is
        // called.
        SetPendingChanges(true);
    }
    if (lightingState_.panelOn)
        WriteDefaultLighting();
    ApplyChanges();
}

BackupResult ConfigSession::Backup()
{
    FileChoice choice = ProfileFileChoice(FileChoice::Kind::Save);
    choice.overwritePrompt = true;
    const auto path = prompts_.ChooseFile(choice);
    if (!path)
        return BackupResult::Cancelled;
    return Backup(*path);
}

BackupResult ConfigSession::Backup(const std::filesystem::path& path)
{
    // Held while the file is written, so that an edit under the same lock cannot end up half in
    // the backup.
    std::lock_guard lock(config_.CfgLock);
    return profiles::SaveProfileFile(config_, path) == 1 ? BackupResult::Done : BackupResult::WriteFailed;
}

RestoreResult ConfigSession::Restore()
{
    const auto path = prompts_.ChooseFile(ProfileFileChoice(FileChoice::Kind::Open));
    if (!path)
        return RestoreResult::Cancelled;
    return Restore(*path);
}

RestoreResult ConfigSession::Restore(const std::filesystem::path& path)
{
    const int valid = profiles::ValidateProfileFile(
        path, [this](std::string_view textKey, const std::filesystem::path& bad) {
            prompts_.ShowMessage(textKey, bad.string());
        });
    // The file is read aside first, so a file that breaks off after a valid header leaves
    // the image (and the keyboard) as they were.
    profiles::ConfigImage loaded;
    loaded.ReleaseAll();
    // The load is tried only on a file that passed validation. Either failure returns before
    // config_ is touched.
    if (valid != 1 || profiles::LoadProfileFile(loaded, path) != 1) {
        prompts_.ShowMessage(settings::textkey::MAIN_PROMPT_INPORT);
        return RestoreResult::BadFile;
    }
    UploadResult uploaded = UploadResult::Failed;
    {
        std::lock_guard lock(config_.CfgLock);
        config_ = loaded;
        // Saved before the upload and whatever its outcome, so the cache does not depend on a
        // keyboard being there.
        profiles::SaveProfileCache(config_, ProfileCachePath());
        uploaded = Upload(true);
        RefreshKeyButtons(ActiveProfile());
    }
    // Until the keyboard holds the file, the restore stays pending for Apply to try again.
    SetPendingChanges(uploaded != UploadResult::Written);
    // ApplyChanges passes this flag on as allProfiles. Without it, the retry would write only the
    // active profile and leave the other two as they were before the restore.
    pendingRestore_ = uploaded != UploadResult::Written;
    switch (uploaded) {
    case UploadResult::Written:
        return RestoreResult::Done;
    case UploadResult::MacrosTooLong:
        return RestoreResult::MacrosTooLong;
    case UploadResult::Failed:
        break;
    }
    return RestoreResult::KeyboardFailed;
}

// Changes the image only; the keyboard gets the assignment with the next upload. A profile or key
// out of range is ignored without a message.
void ConfigSession::StoreAssignment(
    int profile, keys::KeyIndex key, const keys::KeyEntry& entry, std::u16string text)
{
    if (profile < 0 || profile >= device::kProfileCount || key < 0 || key >= profiles::kEntriesPerTable)
        return;
    {
        std::lock_guard lock(config_.CfgLock);
        const int globalEntry = profiles::GlobalEntryNumber(profile, key);
        // The old path goes first, so a key that changes from a program to, say, a macro does not
        // keep it. Text passed with a kind other than program or text is dropped.
        config_.ClearKeyPath(globalEntry);
        config_.SetEntry(profile, key, entry);
        if (entry.kind == keys::KIND_PROGRAM || entry.kind == keys::KIND_TEXT)
            config_.SetKeyPath(globalEntry, std::move(text));
    }
    MarkAssignmentsChanged();
}

} // namespace vexlo::session
