// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/FirmwareCheck.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "settings/SettingsStore.h"

#include <array>
#include <chrono>
#include <thread>

namespace vexlo::session {

namespace {

// Reads how the updater is set up and decides whether the connected keyboard's firmware calls for
// an update. CheckFirmwareVersion reads the status block first, then tests in turn for an open
// device, the matching ids, a version below the bound and an updater. When all of these hold, it
// asks the user, and the answer either ends the program or starts the updater.
constexpr auto kPauseBeforeBox = std::chrono::milliseconds(10);

} // namespace

FirmwareCheckSettings ReadFirmwareCheckSettings(
    const settings::FrameworkStore& store, const std::filesystem::path& helpFolder)
{
    FirmwareCheckSettings settings;
    settings.updater = store.GetProfileString(kFirmwareSection, kUpdaterEntry);
    settings.updaterFolder
        = store.GetProfileString(kFirmwareSection, kUpdaterFolderEntry, helpFolder.string());
    // The default -1 tells a missing count from 0: missing keeps the default arguments, while 0
    // clears them and the updater starts with none.
    const int count = store.GetProfileInt(kFirmwareSection, kUpdaterArgumentCountEntry, -1);
    if (count >= 0) {
        settings.updaterArguments.clear();
        for (int i = 1; i <= count; ++i)
            settings.updaterArguments.push_back(
                store.GetProfileString(kFirmwareSection, kUpdaterArgumentEntry + std::to_string(i)));
    }
    return settings;
}

FirmwareCheckResult CheckFirmwareVersion(
    device::DeviceLink& link, SessionPrompts& prompts, const FirmwareCheckSettings& settings)
{
    // A failed read leaves the version field 0, which asks nothing.
    std::array<std::uint8_t, device::kStatusBlockSize> status {};
    device::CmdGetStatus(link, status);
    // The low byte comes first: bytes 07 01 give 0x0107, which is below the default bound 0x0108
    // and so counts as too old.
    const std::uint16_t version = std::uint16_t(
        status[device::kStatusFirmwareOffset] | status[device::kStatusFirmwareOffset + 1] << 8);

    if (!link.CommandDevice().IsOpen())
        return FirmwareCheckResult::NotAsked;
    const device::HidAttributes ids = link.CommandDevice().Attributes();
    if (ids.VendorID != settings.vendorId || ids.ProductID != settings.productId)
        return FirmwareCheckResult::NotAsked;
    if (version < 1 || version >= settings.versionBound)
        return FirmwareCheckResult::NotAsked;
    // Without an updater, OK could do nothing and Cancel would end the program at every
    // showing: the window tells of the old firmware instead of asking.
    if (settings.updater.empty())
        return FirmwareCheckResult::NoUpdater;

    std::this_thread::sleep_for(kPauseBeforeBox);
    if (!prompts.AskOkCancel(kFirmwareQuestion, kFirmwareCaption)) {
        prompts.ExitProgram(0);
        return FirmwareCheckResult::Refused;
    }
    std::this_thread::sleep_for(kPauseBeforeBox);
    // An absolute updater path replaces the folder in this join, while a plain name is taken
    // inside it.
    prompts.StartProgram(
        { settings.updaterFolder / settings.updater, settings.updaterArguments, settings.updaterFolder });
    return FirmwareCheckResult::UpdaterStarted;
}

} // namespace vexlo::session
