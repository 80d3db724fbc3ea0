#pragma once

#include <filesystem>
#include <optional>

namespace vexlo::device {
class DeviceLink;
}

namespace vexlo::session {

// The brightness put out while the desktop is idle: which profile's record was darkened
// and the brightness byte it held.
struct SavedBrightness {
    int profile = 0; // 0..2
    int brightness = 0; // 1..5

    bool operator==(const SavedBrightness&) const = default;
};

// The state file that keeps a darkened brightness across a crash or a power loss, one text
// line "profile brightness" (profile 1-3, brightness 1-5). Read gives nullopt when there is
// no such file or it does not hold such a line; Write replaces it atomically (synced).
std::optional<SavedBrightness> ReadSavedBrightness(const std::filesystem::path& file);
bool WriteSavedBrightness(const std::filesystem::path& file, const SavedBrightness& saved);

// What became of a request to put the lights out or back.
enum class IdleLightsResult {
    Done, // written
    Nothing, // nothing to do: already dark / already lit / brightness 0 by the user's choice
    NoKeyboard, // the keyboard did not answer; a saved value stays saved for the next try
    StateNotSaved, // the state file cannot be written: the lights are left on
};

// Puts the keyboard's lights out while the desktop is idle and back afterwards, never leaving
// them dark: the active profile's brightness byte is kept in the state file, synced, before
// 0 is written, and Restore writes it back into that same profile's record (also after a
// profile change made on the keyboard) and removes the file. Blocks for its exchanges.
class IdleLights {
public:
    IdleLights(device::DeviceLink& link, std::filesystem::path stateFile);

    // Reads the active profile's brightness; when it is not 0, saves it and writes 0.
    IdleLightsResult GoDark();
    // Writes the saved brightness back (also one left by an earlier run) and forgets it.
    IdleLightsResult Restore();
    // Whether a saved brightness waits to be put back.
    bool Dark() const;
    const std::filesystem::path& StateFile() const { return stateFile_; }

private:
    device::DeviceLink& link_;
    std::filesystem::path stateFile_;
};

} // namespace vexlo::session
