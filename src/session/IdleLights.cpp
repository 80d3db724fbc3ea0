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

} // namespace

std::optional<SavedBrightness> ReadSavedBrightness(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    std::istringstream words(line);
    int profile = 0;
    int brightness = 0;
    std::string rest;
    if (!(words >> profile >> brightness) || (words >> rest))
        return std::nullopt;
    if (profile < 1 || profile > kProfileCount || brightness < 1 || brightness > lighting::kMaxBrightness)
        return std::nullopt;
    return SavedBrightness { profile - 1, brightness };
}

bool WriteSavedBrightness(const std::filesystem::path& file, const SavedBrightness& saved)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    settings::AtomicFile out;
    return out.Open(file)
        && out.Write(std::to_string(saved.profile + 1) + ' ' + std::to_string(saved.brightness) + '\n')
        && out.Commit();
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
    if (Dark())
        return IdleLightsResult::Nothing;
    const int profile = device::GetCurrentProfile(link_);
    if (profile < 0)
        return IdleLightsResult::NoKeyboard;
    std::array<std::uint8_t, 1> brightness {};
    if (device::CmdReadParams(
            link_, lighting::ParamAddress(profile, lighting::RecordOffset::Brightness), brightness)
        != device::kCommandOk)
        return IdleLightsResult::NoKeyboard;
    if (brightness[0] == 0)
        return IdleLightsResult::Nothing;
    // A byte above the slider's range is kept as the slider would show it.
    const SavedBrightness saved { profile, std::min<int>(brightness[0], lighting::kMaxBrightness) };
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
    const std::optional<SavedBrightness> saved = ReadSavedBrightness(stateFile_);
    std::error_code ec;
    if (!saved) {
        // Nothing usable to put back; a damaged file must not block the next idle time.
        std::filesystem::remove(stateFile_, ec);
        return IdleLightsResult::Nothing;
    }
    if (lighting::SendParamWrites(link_, saved->profile, BrightnessWrite(saved->brightness))
        != device::kCommandOk)
        return IdleLightsResult::NoKeyboard;
    std::filesystem::remove(stateFile_, ec);
    return IdleLightsResult::Done;
}

} // namespace vexlo::session
