#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "device/KeyboardIds.h"
#include "session/SessionPrompts.h"

namespace vexlo::device {
class DeviceLink;
}

namespace vexlo::session {

// Settings of the firmware version check, with their defaults.
struct FirmwareCheckSettings {
    std::string updaterFile = "V0108-QX15M02B-1-US-UK-CSF8E9-20191221.exe";
    std::filesystem::path updaterFolder; // the "Help" folder of the program
    std::string updaterParameter = "Im Upgrade";
    std::uint16_t versionBound = 0x0108; // versions 1 .. bound - 1 are too old
    std::uint16_t vendorId = device::kModel5004.vendorId; // only this keyboard is checked
    std::uint16_t productId = device::kModel5004.productId;
};

inline constexpr const char* kFirmwareQuestion = "Die aktuelle Version ist zu niedrig!";
inline constexpr const char* kFirmwareCaption = "Aktualisierung der Version";
inline constexpr const char* kUpdaterVerb = "Open";

enum class FirmwareCheckResult {
    NotAsked, // no keyboard, failed read, other model, or a firmware new enough
    Refused, // the user refused: the program was asked to end (exit code 0)
    UpdaterStarted, // the user agreed: the updater was asked to start
};

// Reads the status block and, for the checked model with a firmware older than the bound,
// asks the user (OK/Cancel). Cancel asks the window to end the program; OK asks it to start
// the updater. Blocks for one status read and the question; keeps no state.
FirmwareCheckResult CheckFirmwareVersion(
    device::DeviceLink& link, SessionPrompts& prompts, const FirmwareCheckSettings& settings);

} // namespace vexlo::session
