// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/ProfileManager.h"

#include "device/CommandSet.h"
#include "profiles/ProfileFile.h"
#include "session/IdleLights.h"
#include "session/ImageTransfer.h"
#include "session/ProfileFileChoice.h"
#include "session/SessionContext.h"
#include "settings/SettingsStore.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

#include <cstdio>
#include <filesystem>

namespace vexlo::session {

namespace {

constexpr const char* kProfileValuePrefix = "PROFILE";

std::string ProfileValueName(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", kProfileValuePrefix, number);
    return name;
}

// The first checked row; -1 when none.
int CheckedRow(const std::vector<ProfileRow>& rows)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].checked)
            return int(i);
    return -1;
}

} // namespace

ProfileRow ProfileManager::RowForFile(const std::string& path) const
{
    const std::filesystem::path file(path);
    ProfileRow row;
    row.name = file.stem().string();
    row.shown = row.name;
    std::string folder = file.parent_path().string();
    if (folder.empty() || folder.back() != std::filesystem::path::preferred_separator)
        folder += std::filesystem::path::preferred_separator;
    row.folder = folder;
    return row;
}

void ProfileManager::AppendRow(const std::string& path)
{
    rows_.push_back(RowForFile(path));
}

void ProfileManager::EnableApply(bool enable)
{
    dirty_ = enable;
    if (!enable)
        appliedRows_ = rows_;
    context_.Changed(SessionChange::Profiles);
}

void ProfileManager::FollowSwitch(int profile)
{
    if (!IsOpen())
        return;
    const SessionContext::Batch batch(context_);
    CheckRow(profile);
    EnableApply(false);
}

void ProfileManager::Open()
{
    const SessionContext::Batch batch(context_);
    ++openCount_;
    rows_.clear(); // every opening starts with a fresh list
    selectedRow_ = -1;
    FillProfileList(true);
}

void ProfileManager::FillProfileList(bool keepRows)
{
    const SessionContext::Batch batch(context_);
    if (!keepRows) {
        rows_.clear();
        selectedRow_ = -1;
    }
    for (int i = 0; i < device::kProfileCount; ++i) {
        ProfileRow row = RowForFile(context_.ProfileCachePath().string());
        row.shown = KeyboardProfileName(context_.Texts(), i);
        rows_.insert(rows_.begin() + std::min<std::ptrdiff_t>(i, std::ptrdiff_t(rows_.size())), row);
    }
    const int current = context_.ActiveProfile();
    if (current >= 0)
        CheckRow(current);
    EnableApply(false);
}

void ProfileManager::CheckRow(int row)
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i].checked = int(i) == row;
    EnableApply(true);
}

void ProfileManager::Add()
{
    settings::EnsureUserDataFolder(context_.UserData(), context_.Paths());
    const std::filesystem::path initial
        = context_.UserData().folder / context_.Texts().GetText(settings::textkey::PROFILE_NEW);
    const auto path
        = context_.Prompts().ChooseFile(ProfileFileChoice(FileChoice::Kind::Save, initial.string()));
    if (!path)
        return;
    profiles::CreateEmptyProfile(*path);
    AppendRow(path->string());
    EnableApply(true);
}

void ProfileManager::Load()
{
    settings::EnsureUserDataFolder(context_.UserData(), context_.Paths());
    const std::filesystem::path initial = context_.UserData().folder / kProfileFilePattern;
    const auto path
        = context_.Prompts().ChooseFile(ProfileFileChoice(FileChoice::Kind::Open, initial.string()));
    if (!path)
        return;
    AppendRow(path->string());
    EnableApply(true);
}

void ProfileManager::Delete()
{
    if (selectedRow_ < 0 || selectedRow_ >= int(rows_.size()))
        return;
    rows_.erase(rows_.begin() + selectedRow_);
    selectedRow_ = -1;
    EnableApply(true);
}

void ProfileManager::WriteRows() const
{
    const settings::FrameworkStore& store = context_.Store();
    for (std::size_t b = 0; b < rows_.size(); ++b)
        store.WriteProfileString(settings::kProfilesSection, ProfileValueName(int(b) + 1),
            rows_[b].folder + rows_[b].name + kProfileFileSuffix);
    store.WriteProfileString(settings::kProfilesSection, ProfileValueName(0), std::to_string(rows_.size()));
}

bool ProfileManager::Apply()
{
    const SessionContext::Batch batch(context_);
    const int checked = CheckedRow(rows_);
    const bool newlyChecked = checked != CheckedRow(appliedRows_);
    if (rows_ == appliedRows_) {
        EnableApply(false);
        return true;
    }
    if (newlyChecked && checked >= device::kProfileCount) {
        // A file's row promises that file: it is loaded, not profile 1 chosen in its place.
        if (!context_.Prompts().AskYesNo(settings::textkey::PROFILE_LOAD_FILE_PROMPT))
            return false;
        WriteRows();
        const ProfileRow& row = rows_[std::size_t(checked)];
        transfer_.Restore(std::filesystem::path(row.folder + row.name + kProfileFileSuffix));
        switching_.RebuildProfileMenu();
        EnableApply(false);
        return true;
    }
    if (newlyChecked && checked >= 0 && !context_.KeepDatedCopy())
        return false;
    WriteRows();
    if (newlyChecked && checked >= 0) {
        switching_.SettleStagedEdits();
        if (context_.PendingChanges()) {
            // Apply did not reach the keyboard: the edits stay in the image, so the switch
            // must not rebuild it from the keyboard.
            switching_.SwitchWithoutPrompts(checked);
        } else {
            SwitchProfileKeepingDark(context_.Link(), context_.UserData().folder, checked);
            switching_.ShowKeyboardProfile();
            context_.SetPendingChanges(false);
        }
        context_.ClearEditHistory();
    }
    EnableApply(false);
    return true;
}

void ProfileManager::Close()
{
    EnableApply(false);
    if (openCount_ > 0)
        --openCount_;
}

void ProfileManager::Ok()
{
    const SessionContext::Batch batch(context_);
    Apply();
    Close();
}

void ProfileManager::Cancel()
{
    Close();
}

void ProfileManager::CloseIfOpen()
{
    if (openCount_ > 0)
        Cancel();
}

} // namespace vexlo::session
