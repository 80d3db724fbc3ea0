// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "device/DeviceLink.h"
#include "macros/MacroArea.h"
#include "profiles/ConfigImage.h"
#include "settings/AppPaths.h"
#include "settings/UserDataFolder.h"

// The keyboard's key maps and macros as a profile file, and the rebuild of the in-memory
// image from the keyboard through the cache file.
namespace vexlo::profiles {

// Reads the keyboard's macro area as it stands: the 16-byte header, then, when the header
// carries the 0x55AA marker, the area from its start as long as the header says (at most
// maxSize bytes, never less than the header). Without the marker area is the header alone.
// Returns false when a read fails. Blocks for the transfers.
bool ReadKeyboardMacroArea(
    device::DeviceLink& link, std::vector<uint8_t>& area, std::size_t maxSize = macros::kMaxMacroAreaSize);

// Reads the key maps of profiles 0 to 2 and the macro area from the keyboard and writes them
// as a profile file (no texts; a macro area without its 0x55AA marker gives no macros, and
// macros damaged inside the area are left out). macroNamePrefix names the macros the area
// stores without names (prefix + number). Returns 1 written; 0 when the active profile is
// unknown, a read fails or the file cannot be written, and then the file is not touched.
// Blocks for the transfers; takes no CfgLock.
// `fileError` (optional) receives the cause when the keyboard was read but the file could
// not be written; it stays clear when a keyboard read failed.
int ExportKeyboardProfiles(device::DeviceLink& link, const std::filesystem::path& path,
    const std::u16string& macroNamePrefix, std::error_code* fileError = nullptr);

// What the window must show after a refresh.
struct RefreshResult {
    // The keyboard's active profile, whose assignments the key buttons show; -1 unknown.
    int profile = -1;
    // True when the image came from the keyboard; false when it is an empty image because
    // the profile is unknown or the export or the load failed.
    bool fromKeyboard = false;
    // True unless keepApplyState: the Apply button is disabled and PendingChanges cleared.
    bool disableApply = false;
    // Set when the keyboard was read but the cache file could not be written (the image is
    // then empty): the cause, for the message naming cachePath.
    std::error_code cacheError;
    std::filesystem::path cachePath;
};

// Rebuilds config from the keyboard: exports into the cache file (in the user data folder,
// created when missing), then, under CfgLock, releases the image and loads the cache file,
// or builds an empty image when the profile is unknown or the export failed. showAssignments
// (optional) runs while CfgLock is still held, with the profile the view must show.
RefreshResult RefreshFromKeyboard(device::DeviceLink& link, ConfigImage& config,
    const settings::UserDataFolder& data, const settings::AppPaths& paths,
    const std::u16string& macroNamePrefix, bool keepApplyState,
    const std::function<void(int profile)>& showAssignments = {});

} // namespace vexlo::profiles
