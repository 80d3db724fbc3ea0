// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "lighting/KeyboardView.h"
#include "lighting/LightingRecord.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace vexlo::settings {
struct AppPaths;
struct UserDataFolder;
}

namespace vexlo::lighting {

// The user modes of one profile, kept in "UserDengColor_<profile>.userd" in the user data
// folder: the chosen mode ("mode" of "PRESENTMODE"), ten names ("MODENAME", keys "0".."9")
// and per mode (section "Mode<m>") the colour and base-colour mark of each main key and Fn
// (keys: the colour slot in decimal, "r,g,b,mark"), the paint tool, the base colour and the
// paint colour. Every call reads or writes the file anew; writes replace the file atomically
// and keep the rest of it. A missing or unreadable file reads as all defaults.
class UserColourFile {
public:
    static constexpr int kUserModes = 10;
    static constexpr int kProfiles = 3;
    // The 105 main keys (keys::MainKeyList order) and Fn: the buttons a mode paints.
    static constexpr int kModeKeys = kMainKeyButtons + 1;

    struct KeyColour {
        std::uint8_t slot = 0;
        Colour colour = 0;
        bool marked = false;
        bool operator==(const KeyColour&) const = default;
    };

    struct Mode {
        int tool = 0; // PaintTool: 0 or 1
        Colour baseColour = 0; // BaseColour ("jcolor")
        Colour paintColour = 0; // PaintColour ("color")
        std::array<KeyColour, kModeKeys> keys {}; // by button index: main keys, then Fn
    };

    explicit UserColourFile(std::filesystem::path file)
        : file_(std::move(file))
    {
    }
    // The file of profile 0..2 in the user data folder.
    static UserColourFile ForProfile(const settings::UserDataFolder& data, int profile);

    const std::filesystem::path& path() const { return file_; }

    // UserModeIndex: "mode" of "PRESENTMODE"; 0 when missing or outside 0..9.
    int ReadModeIndex() const;
    bool WriteModeIndex(int mode) const;

    // Name of user mode 0..9; "0" when missing (the stored default).
    std::string ReadModeName(int mode) const;
    std::array<std::string, kUserModes> ReadModeNames() const;
    // Stores the name as typed, an empty one included. False for a mode outside 0..9, a
    // name with a line break, or a failed write.
    bool WriteModeName(int mode, std::string_view name) const;

    // Everything LoadUserMode needs of mode 0..9 (another index reads as mode 0). A missing
    // key entry gives red with the mark set; tool 0, base and paint colour black by default.
    // The G keys' slot (125) is never read.
    Mode ReadMode(int mode) const;

    // One key's entry as WriteKey takes it.
    struct KeyWrite {
        int slot = 0;
        Colour colour = 0;
        bool marked = false;
    };

    // Writes one key's entry ("r,g,b,mark") of mode 0..9; slot 0..125.
    bool WriteKey(int mode, int slot, Colour colour, bool marked) const;
    // Writes several keys' entries of mode 0..9 in one atomic rewrite, leaving the same bytes
    // as WriteKey for each in turn. False, writing nothing, for a mode or any slot out of
    // range or a failed write. An empty list leaves the file untouched and returns true.
    bool WriteKeys(int mode, std::span<const KeyWrite> keys) const;
    // "tool", "jcolor" and "color" of mode 0..9.
    bool SaveUserModeSettings(int mode, int tool, Colour baseColour, Colour paintColour) const;

    // ResetUserColourFile: replaces the file by a copy of the template (empty when the
    // template is missing).
    bool ResetFromTemplate(const settings::AppPaths& paths) const;

private:
    std::filesystem::path file_;
};

inline constexpr const char* kPresentModeSection = "PRESENTMODE";
inline constexpr const char* kPresentModeKey = "mode";
inline constexpr const char* kModeNameSection = "MODENAME";
inline constexpr const char* kToolKey = "tool";
inline constexpr const char* kBaseColourKey = "jcolor";
inline constexpr const char* kPaintColourKey = "color";
inline constexpr const char* kDefaultKeyColour = "255,0,0,1";

} // namespace vexlo::lighting
