// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>

#include "device/CommandStatus.h"
#include <vector>

namespace vexlo::device {
class DeviceLink;
}

namespace vexlo::session {

// A brightness put out while the lights are out: which profile's record was darkened and the
// brightness byte it held.
struct SavedBrightness {
    int profile = 0; // 0..2
    int brightness = 0; // 1..5

    bool operator==(const SavedBrightness&) const = default;
};

// The state file that keeps darkened brightness across a crash or a power loss: one text
// line "profile brightness" (profile 1-3, brightness 1-5) per profile darkened, each profile
// at most once. Read gives an empty list when there is no such file or any line is not such
// a line; Write replaces it atomically (synced).
std::vector<SavedBrightness> ReadSavedBrightness(const std::filesystem::path& file);
bool WriteSavedBrightness(const std::filesystem::path& file, const std::vector<SavedBrightness>& saved);

// What became of a request to put the lights out or back.
enum class IdleLightsResult {
    Done, // written
    Nothing, // nothing to do: already dark / already lit / brightness 0 by the user's choice
    NoKeyboard, // the keyboard did not answer; a saved value stays saved for the next try
    StateNotSaved, // the state file cannot be written: the lights are left on
};

// Puts the keyboard's lights out while the desktop is idle or locked and back afterwards,
// never leaving them dark: a profile's brightness byte is kept in the state file, synced,
// before 0 is written into its record. While dark, a profile that becomes the active one (by
// a switch of this program, another program or the keyboard's own key) is darkened the same
// way, so the lights stay out; Restore writes each saved brightness back into its own
// profile's record and removes the file. Blocks for its exchanges.
class IdleLights {
public:
    IdleLights(device::DeviceLink& link, std::filesystem::path stateFile);

    // Reads the active profile's brightness; when it is not 0, saves it and writes 0. Already
    // dark: darkens the active profile when it is not yet (FollowSwitch).
    IdleLightsResult GoDark();
    // While dark: profile (0..2) became the active one; darkens it too when it is not yet.
    // Nothing while the lights are on.
    IdleLightsResult FollowSwitch(int profile);
    // Writes every saved brightness back (also those left by an earlier run) and forgets them.
    IdleLightsResult Restore();
    // Whether a saved brightness waits to be put back.
    bool Dark() const;
    const std::filesystem::path& StateFile() const { return stateFile_; }

private:
    // Saves profile's brightness beside `saved` and writes 0 there; Nothing when it is 0.
    IdleLightsResult Darken(int profile, std::vector<SavedBrightness> saved);

    device::DeviceLink& link_;
    std::filesystem::path stateFile_;
};

// The state file of the lights put out, in the user data folder.
inline constexpr const char* kIdleLightsStateFile = "idle-lights.state";
std::filesystem::path IdleLightsStateFile(const std::filesystem::path& userDataFolder);

// Makes profile (0..2) the keyboard's active one, as device::SetCurrentProfile, and while the
// lights are out (the state file in userDataFolder says so) darkens it too. Every switch made
// by this program's window, its automatic switching and vexloctl goes through here; a switch
// made on the keyboard is followed by IdleLights::FollowSwitch once it is known.
device::CommandStatus SwitchProfileKeepingDark(
    device::DeviceLink& link, const std::filesystem::path& userDataFolder, int profile);

} // namespace vexlo::session
