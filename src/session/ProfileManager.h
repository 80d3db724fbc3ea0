// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

#include "session/ProfileSwitching.h"

namespace vexlo::session {

class ImageTransfer;
class SessionContext;

// One row of the profile manager's list.
struct ProfileRow {
    bool checked = false; // column 0 (single check)
    std::string name; // the file name without extension
    std::string shown; // column 1: the name, or the keyboard profile's name for its three rows
    std::string folder; // column 2: the file's folder, ending with a separator

    friend bool operator==(const ProfileRow&, const ProfileRow&) = default;
};

// The profile manager dialog's logic: the rows, the dirty flag (= Apply enabled) and the
// open count. The dialog shows Rows() and forwards its buttons here; answers to file choices
// come through the session's prompts. Changes of the rows are reported as Profiles. Runs on
// the window's thread.
class ProfileManager : public ProfileSwitchFollower {
public:
    ProfileManager(SessionContext& context, ProfileSwitching& switching, ImageTransfer& transfer)
        : context_(context)
        , switching_(switching)
        , transfer_(transfer)
    {
    }
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    // The dialog initialises: raises the open count and lists the three profiles.
    void Open();
    // OK: Apply, then close. Cancel: close without applying.
    void Ok();
    void Cancel();
    // Cancel when the dialog is showing (keyboard removed, shutdown).
    void CloseIfOpen();

    // Lists the cache file once per profile and checks the active profile's row. Without
    // keepRows the list is emptied first. Apply ends disabled.
    void FillProfileList(bool keepRows);
    // Buttons: Add creates an empty profile file at a chosen path and lists it; Load lists a
    // chosen file without reading it; Delete removes the selected row.
    void Add();
    void Load();
    void Delete();
    // Nothing when neither the rows nor the checked row changed since the last Apply (or the
    // opening). Otherwise writes the rows as "PROFILE01".. and their count as "PROFILE00";
    // a newly checked profile row (0..2) becomes the keyboard's profile after staged edits
    // are settled (SettleStagedEdits), then the image is refreshed from the keyboard. A newly
    // checked file row (3 on) asks "PROFILE_LOAD_FILE_PROMPT" and restores that file (No:
    // nothing written or changed, Apply stays enabled; returns false). Blocks for transfers.
    bool Apply();

    // The user checked a row (the others are unchecked); -1 unchecks all.
    void CheckRow(int row);
    void SelectRow(int row) { selectedRow_ = row; }
    void EnableApply(bool enable);

    const std::vector<ProfileRow>& Rows() const { return rows_; }
    int SelectedRow() const { return selectedRow_; }
    bool Dirty() const { return dirty_; }
    bool ApplyEnabled() const { return dirty_; }
    bool IsOpen() const { return openCount_ > 0; }

    // ProfileSwitchFollower.
    bool HasUnappliedRows() const override { return dirty_; }
    void FollowSwitch(int profile) override;

private:
    ProfileRow RowForFile(const std::string& path) const;
    void AppendRow(const std::string& path);
    void WriteRows() const;
    void Close();

    void Changed();

    SessionContext& context_;
    ProfileSwitching& switching_;
    ImageTransfer& transfer_;
    std::vector<ProfileRow> rows_;
    // The rows as last applied or listed: Apply acts only on a change.
    std::vector<ProfileRow> appliedRows_;
    int selectedRow_ = -1;
    int openCount_ = 0;
    bool dirty_ = false;
};

} // namespace vexlo::session
