#include "session/ProfileManager.h"

#include "device/CommandSet.h"
#include "profiles/ProfileFile.h"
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

} // namespace

ProfileRow ProfileManager::RowForFile(const std::string& path) const
{
    const std::filesystem::path file(path);
    ProfileRow row;
    row.name = file.stem().string();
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
        const ProfileRow row = RowForFile(context_.ProfileCachePath().string());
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

void ProfileManager::Apply()
{
    const SessionContext::Batch batch(context_);
    const settings::FrameworkStore& store = context_.Store();
    for (std::size_t b = 0; b < rows_.size(); ++b)
        store.WriteProfileString(settings::kProfilesSection, ProfileValueName(int(b) + 1),
            rows_[b].folder + rows_[b].name + kProfileFileSuffix);
    store.WriteProfileString(settings::kProfilesSection, ProfileValueName(0), std::to_string(rows_.size()));

    int checked = -1;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].checked) {
            checked = int(i);
            break;
        }
    }
    if (checked >= device::kProfileCount)
        checked = 0;
    if (checked >= 0)
        device::SetCurrentProfile(context_.Link(), checked);

    switching_.ShowKeyboardProfile();
    EnableApply(false);
    context_.SetPendingChanges(false);
    context_.ClearEditHistory();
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
