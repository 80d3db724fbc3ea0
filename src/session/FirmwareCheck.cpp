#include "session/FirmwareCheck.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"

#include <array>
#include <chrono>
#include <thread>

namespace vexlo::session {

namespace {

constexpr auto kPauseBeforeBox = std::chrono::milliseconds(10);

} // namespace

FirmwareCheckResult CheckFirmwareVersion(
    device::DeviceLink& link, SessionPrompts& prompts, const FirmwareCheckSettings& settings)
{
    // A failed read leaves the version field 0, which asks nothing.
    std::array<std::uint8_t, device::kStatusBlockSize> status {};
    device::CmdGetStatus(link, status);
    const std::uint16_t version = std::uint16_t(
        status[device::kStatusFirmwareOffset] | status[device::kStatusFirmwareOffset + 1] << 8);

    if (!link.CommandDevice().IsOpen())
        return FirmwareCheckResult::NotAsked;
    const device::HidAttributes ids = link.CommandDevice().Attributes();
    if (ids.VendorID != settings.vendorId || ids.ProductID != settings.productId)
        return FirmwareCheckResult::NotAsked;
    if (version < 1 || version >= settings.versionBound)
        return FirmwareCheckResult::NotAsked;

    std::this_thread::sleep_for(kPauseBeforeBox);
    if (!prompts.AskOkCancel(kFirmwareQuestion, kFirmwareCaption)) {
        prompts.ExitProgram(0);
        return FirmwareCheckResult::Refused;
    }
    std::this_thread::sleep_for(kPauseBeforeBox);
    prompts.StartProgram({ kUpdaterVerb, settings.updaterFolder / settings.updaterFile,
        settings.updaterParameter, settings.updaterFolder });
    return FirmwareCheckResult::UpdaterStarted;
}

} // namespace vexlo::session
