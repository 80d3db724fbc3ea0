// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/IdleLights.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "lighting/LightingRecord.h"
#include "lighting/ParamWriter.h"
#include "settings/AtomicFile.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>
#include <string>

namespace vexlo::session {

namespace {

constexpr int kProfileCount = 3;

lighting::LightingWrites BrightnessWrite(int brightness)
{
    return { lighting::ParamWrite { lighting::RecordOffset::Brightness, { std::uint8_t(brightness) } } };
}

bool Saved(const std::vector<SavedBrightness>& saved, int profile)
{
    return std::any_of(
        saved.begin(), saved.end(), [profile](const SavedBrightness& s) { return s.profile == profile; });
}

// The brightness byte of profile's record, read inside CMD_BEGIN..CMD_END as every access to
// the keyboard's memory is; -1 when the keyboard refuses any of it.
int ReadBrightness(device::DeviceLink& link, int profile)
{
    std::array<std::uint8_t, 1> brightness {};
    if (device::CmdBegin(link) != device::kCommandOk) {
        device::CmdEnd(link);
        return -1;
    }
    const device::CommandStatus read = device::CmdReadParams(
        link, lighting::ParamAddress(profile, lighting::RecordOffset::Brightness), brightness);
    const device::CommandStatus ended = device::CmdEnd(link);
    return read == device::kCommandOk && ended == device::kCommandOk ? brightness[0] : -1;
}

} // namespace

std::vector<SavedBrightness> ReadSavedBrightness(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<SavedBrightness> saved;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        int profile = 0;
        int brightness = 0;
        std::string rest;
        if (!(words >> profile >> brightness) || (words >> rest) || profile < 1 || profile > kProfileCount
            || brightness < 1 || brightness > lighting::kMaxBrightness || Saved(saved, profile - 1))
            return {};
        saved.push_back({ profile - 1, brightness });
    }
    return saved;
}

bool WriteSavedBrightness(const std::filesystem::path& file, const std::vector<SavedBrightness>& saved)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::string text;
    for (const SavedBrightness& s : saved)
        text += std::to_string(s.profile + 1) + ' ' + std::to_string(s.brightness) + '\n';
    settings::AtomicFile out;
    return out.Open(file) && out.Write(text) && out.Commit();
}

std::filesystem::path IdleLightsStateFile(const std::filesystem::path& userDataFolder)
{
    return userDataFolder / kIdleLightsStateFile;
}

device::CommandStatus SwitchProfileKeepingDark(
    device::DeviceLink& link, const std::filesystem::path& userDataFolder, int profile)
{
    const device::CommandStatus switched = device::SetCurrentProfile(link, profile);
    if (switched == device::kCommandOk)
        IdleLights(link, IdleLightsStateFile(userDataFolder)).FollowSwitch(profile);
    return switched;
}

IdleLights::IdleLights(device::DeviceLink& link, std::filesystem::path stateFile)
    : link_(link)
    , stateFile_(std::move(stateFile))
{
}

bool IdleLights::Dark() const
{
    std::error_code ec;
    return std::filesystem::exists(stateFile_, ec);
}

IdleLightsResult IdleLights::GoDark()
{
    const int profile = device::GetCurrentProfile(link_);
    if (profile < 0)
        return IdleLightsResult::NoKeyboard;
    // Dark already (idle and locked, or a keyboard back from sleep): the active profile too.
    return Dark() ? FollowSwitch(profile) : Darken(profile, {});
}

IdleLightsResult IdleLights::FollowSwitch(int profile)
{
    if (profile < 0 || profile >= kProfileCount || !Dark())
        return IdleLightsResult::Nothing;
    std::vector<SavedBrightness> saved = ReadSavedBrightness(stateFile_);
    // A damaged file is Restore's to drop; a profile saved already is dark already.
    if (saved.empty() || Saved(saved, profile))
        return IdleLightsResult::Nothing;
    return Darken(profile, std::move(saved));
}

IdleLightsResult IdleLights::Darken(int profile, std::vector<SavedBrightness> saved)
{
    const int brightness = ReadBrightness(link_, profile);
    if (brightness < 0)
        return IdleLightsResult::NoKeyboard;
    if (brightness == 0)
        return IdleLightsResult::Nothing;
    // A byte above the slider's range is kept as the slider would show it.
    saved.push_back({ profile, std::min<int>(brightness, lighting::kMaxBrightness) });
    if (!WriteSavedBrightness(stateFile_, saved))
        return IdleLightsResult::StateNotSaved;
    if (lighting::SendParamWrites(link_, profile, BrightnessWrite(0)) != device::kCommandOk) {
        // Whatever reached the keyboard, the next Restore puts the saved value back.
        return IdleLightsResult::NoKeyboard;
    }
    return IdleLightsResult::Done;
}

IdleLightsResult IdleLights::Restore()
{
    if (!Dark())
        return IdleLightsResult::Nothing;
    std::vector<SavedBrightness> saved = ReadSavedBrightness(stateFile_);
    std::error_code ec;
    if (saved.empty()) {
        // Nothing usable to put back; a damaged file must not block the next idle time.
        std::filesystem::remove(stateFile_, ec);
        return IdleLightsResult::Nothing;
    }
    // Each profile put back is forgotten at once, so a refusal half-way retries only the rest.
    while (!saved.empty()) {
        const SavedBrightness next = saved.back();
        if (lighting::SendParamWrites(link_, next.profile, BrightnessWrite(next.brightness))
            != device::kCommandOk)
            return IdleLightsResult::NoKeyboard;
        saved.pop_back();
        if (!saved.empty() && !WriteSavedBrightness(stateFile_, saved))
            return IdleLightsResult::StateNotSaved;
    }
    std::filesystem::remove(stateFile_, ec);
    return IdleLightsResult::Done;
}

} // namespace vexlo::session
