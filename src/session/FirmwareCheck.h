// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "device/KeyboardIds.h"
#include "session/SessionPrompts.h"

namespace vexlo::device {
class DeviceLink;
}
namespace vexlo::settings {
class FrameworkStore;
}

namespace vexlo::session {

// Where the firmware updater is set up: section "FIRMWARE" of the framework store.
// "Updater": the program (absolute, or a name in the updater folder); missing or empty: none.
// "UpdaterFolder": its working folder (default: the program's "Help" folder).
// "UpdaterArguments": the number n of arguments, given as "UpdaterArgument1" .. n; without
// it the arguments are "Im" and "Upgrade".
inline constexpr const char* kFirmwareSection = "FIRMWARE";
inline constexpr const char* kUpdaterEntry = "Updater";
inline constexpr const char* kUpdaterFolderEntry = "UpdaterFolder";
inline constexpr const char* kUpdaterArgumentCountEntry = "UpdaterArguments";
inline constexpr const char* kUpdaterArgumentEntry = "UpdaterArgument"; // + 1, 2, ...

// Settings of the firmware version check, with their defaults.
struct FirmwareCheckSettings {
    std::filesystem::path updater; // empty: no updater is set up
    std::filesystem::path updaterFolder; // the "Help" folder of the program
    std::vector<std::string> updaterArguments { "Im", "Upgrade" };
    std::uint16_t versionBound = 0x0108; // versions 1 .. bound - 1 are too old
    std::uint16_t vendorId = device::kModel5004.vendorId; // only this keyboard is checked
    std::uint16_t productId = device::kModel5004.productId;
};

// The updater settings of the store over the defaults; helpFolder is the default folder.
FirmwareCheckSettings ReadFirmwareCheckSettings(
    const settings::FrameworkStore& store, const std::filesystem::path& helpFolder);

// The firmware versions this program has been tried with; another one is named (vexloctl
// doctor, report) and used all the same.
inline constexpr std::array<std::uint16_t, 1> kKnownFirmwareVersions = { 0x0108 };

inline constexpr const char* kFirmwareQuestion = "Die aktuelle Version ist zu niedrig!";
inline constexpr const char* kFirmwareCaption = "Aktualisierung der Version";

enum class FirmwareCheckResult {
    NotAsked, // no keyboard, failed read, other model, or a firmware new enough
    Refused, // the user refused: the program was asked to end (exit code 0)
    UpdaterStarted, // the user agreed: the updater was asked to start
    NoUpdater, // the firmware is too old but no updater is set up: nothing was asked
};

// Reads the status block and, for the checked model with a firmware older than the bound,
// asks the user (OK/Cancel) when an updater is set up. Cancel asks the window to end the
// program; OK asks it to start the updater with its arguments. Blocks for one status read
// and the question; keeps no state.
FirmwareCheckResult CheckFirmwareVersion(
    device::DeviceLink& link, SessionPrompts& prompts, const FirmwareCheckSettings& settings);

} // namespace vexlo::session
