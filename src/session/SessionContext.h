// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "device/Commands.h"
#include "profiles/ConfigImage.h"
#include "session/EditHistory.h"
#include "session/SessionChanges.h"
#include "session/SessionPrompts.h"
#include "settings/AppPaths.h"
#include "settings/UserDataFolder.h"

namespace vexlo::device {
class DeviceLink;
}
namespace vexlo::settings {
class Texts;
class FrameworkStore;
} // namespace vexlo::settings

namespace vexlo::session {

class SafetyCopies;

// What a session works with; every reference must outlive the session.
struct SessionEnvironment {
    device::DeviceLink& link;
    SessionPrompts& prompts;
    const settings::Texts& texts;
    const settings::FrameworkStore& store; // section "PROFILES"
    settings::UserDataFolder userData;
    settings::AppPaths paths;
};

// What every part of the session shares: the references of the environment, the status
// block, the configuration image with its locks, the shown profile, the pending flag, and
// the gathering of change notices. Not thread-safe: the window's thread only.
class SessionContext {
public:
    using StatusBlock = std::array<std::uint8_t, device::kStatusBlockSize>;

    explicit SessionContext(const SessionEnvironment& environment);
    ~SessionContext();
    SessionContext(const SessionContext&) = delete;
    SessionContext& operator=(const SessionContext&) = delete;

    device::DeviceLink& Link() const { return link_; }
    // The window's prompts. A question may run the window's event loop, so operations that
    // arrive meanwhile report their changes at their own end, not at the asker's.
    SessionPrompts& Prompts() const;
    const settings::Texts& Texts() const { return texts_; }
    const settings::FrameworkStore& Store() const { return store_; }
    const settings::UserDataFolder& UserData() const { return userData_; }
    const settings::AppPaths& Paths() const { return paths_; }

    // The last status block read (zeros until the first read).
    StatusBlock& Status() { return statusBlock_; }
    const StatusBlock& Status() const { return statusBlock_; }
    // The last status block lists the user mode (20).
    bool OffersUserMode() const;
    // The keyboard's active profile (GetCurrentProfile): 0..2, or -1 when unknown. May read
    // the status block once when nothing is cached.
    int ActiveProfile();
    std::filesystem::path ProfileCachePath() const;

    // The configuration image; touch it only with Image().CfgLock held.
    profiles::ConfigImage& Image() { return image_; }
    std::recursive_mutex& MacroLock() { return macroLock_; }

    // The profile whose lighting and user colours the window shows (0..2).
    int ShownProfile() const { return shownProfile_; }
    void SetShownProfile(int profile) { shownProfile_ = profile; }
    // Edits of the image not yet applied (Apply enabled); a change is reported as ApplyState.
    // Clearing also drops a pending restore.
    bool PendingChanges() const { return pendingChanges_; }
    void SetPendingChanges(bool pending);
    // A restore the keyboard has not taken yet: Apply then writes all three profiles.
    bool PendingRestore() const { return pendingRestore_; }
    void SetPendingRestore(bool pending) { pendingRestore_ = pending; }
    bool ApplyEnabled() const { return pendingChanges_; }
    // The undo history of the staged edits in the image. ClearEditHistory empties it and
    // reports EditHistory when it held steps: every replacement of the image (Apply, a profile
    // switch, a restore, a refresh from the keyboard) calls it.
    EditHistory& History() { return history_; }
    const EditHistory& History() const { return history_; }
    void ClearEditHistory();
    // The composite key editor is open: profile switches are refused meanwhile.
    bool KeyEditorOpen() const { return keyEditorOpen_; }
    void SetKeyEditorOpen(bool open) { keyEditorOpen_ = open; }

    // An operation of the session is under way: a batch is open, or a question it asked is
    // on screen (whose event loop may run other calls meanwhile).
    bool InOperation() const { return batchDepth_ > 0 || promptDepth_ > 0; }

    // What the session does when it finds that another program changed the keyboard's
    // settings or assignments since its last turn (null: nothing); its argument tells whether
    // assignments (key maps, macros) were written. The outermost Batch looks before its
    // operation does anything else (LookForOtherPrograms).
    void SetOtherProgramsHandler(std::function<void(bool assignments)> handler)
    {
        otherPrograms_ = std::move(handler);
    }
    // Takes the keyboard for a moment to look at the change counters beside its lock, and
    // runs the handler when another program wrote settings or assignments since the last
    // look. Does nothing without a keyboard, inside the handler or while a question is on
    // screen (returns false then). Waits at most waitMs for
    // a keyboard another program holds; returns false when it did not get it then (nothing
    // was looked at: look again later).
    bool LookForOtherPrograms(int waitMs = kOtherProgramsWaitMs);
    // How long an operation waits to look while another program holds the keyboard; its
    // own requests wait longer.
    static constexpr int kOtherProgramsWaitMs = 200;
    // Counts what was seen so far as followed (after a full read of the keyboard).
    void MarkOtherProgramsSeen();
    // The safety copies kept of the keyboard (null: none); they must outlive the session.
    void SetSafetyCopies(SafetyCopies* safety) { safety_ = safety; }
    SafetyCopies* Safety() const { return safety_; }
    // Before an operation that replaces much of the keyboard: keeps a dated copy of it.
    // False (the reason shown as SAFETY_COPY_FAILED) when it could not be kept: the
    // operation must then write nothing. True without safety copies.
    bool KeepDatedCopy();

    // The observer of change notices (null: none); it must outlive the session or be unset.
    void SetObserver(SessionObserver* observer) { observer_ = observer; }
    // Notes a change; reported when the outermost open Batch closes, at once when none is open.
    void Changed(ChangeSet changes);

    // Held by every public operation of a part: the changes noted while the outermost one
    // is alive are reported once, when it ends.
    class Batch {
    public:
        // The outermost batch first looks for other programs' changes unless told not to.
        explicit Batch(SessionContext& context, bool lookForOtherPrograms = true);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SessionContext& context_;
    };

private:
    class PromptsOutsideBatch;

    void Report();

    device::DeviceLink& link_;
    const settings::Texts& texts_;
    const settings::FrameworkStore& store_;
    settings::UserDataFolder userData_;
    settings::AppPaths paths_;
    std::unique_ptr<PromptsOutsideBatch> prompts_;

    StatusBlock statusBlock_ {};
    profiles::ConfigImage image_;
    std::recursive_mutex macroLock_;
    int shownProfile_ = 0;
    bool pendingChanges_ = false;
    EditHistory history_;
    bool pendingRestore_ = false;
    bool keyEditorOpen_ = false;

    std::function<void(bool assignments)> otherPrograms_;
    std::uint64_t settingsTurnsSeen_ = 0;
    std::uint64_t assignmentTurnsSeen_ = 0;
    bool followingOtherPrograms_ = false;

    SessionObserver* observer_ = nullptr;
    SafetyCopies* safety_ = nullptr;
    int batchDepth_ = 0;
    int promptDepth_ = 0;
    ChangeSet gathered_;
};

} // namespace vexlo::session
