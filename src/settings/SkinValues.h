// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vexlo::settings {

class IniFile;

inline constexpr const char* kButtonInfoSection = "BUTTONINFO";
inline constexpr const char* kButtonInfo2Section = "BUTTONINFO2";
inline constexpr const char* kScreenSection = "SCREEN";
// What a missing placement key reads as.
inline constexpr const char* kMissingPlacement = "1,1,1,1,x";
// Placement values are read with a buffer of this many characters.
inline constexpr size_t kSkinValueBufferChars = 260;

// A control's place in its dialog's client area, in pixels.
struct SkinRect {
    int x = 1;
    int y = 1;
    int w = 1;
    int h = 1;
    bool operator==(const SkinRect&) const = default;
};

struct SkinPoint {
    int x = 0;
    int y = 0;
    bool operator==(const SkinPoint&) const = default;
};

// Parses "%d,%d,%d,%d" as the C scanner does: each number may have leading blanks and a
// sign, a comma must follow directly, and parsing stops at the first character that does not
// fit, so trailing text is ignored. Numbers the text does not hold keep their value in
// `rect` (1 in a default SkinRect); numbers beyond the int range saturate. Returns how many
// numbers were read (0..4).
int ParseSkinRect(std::string_view value, SkinRect& rect);

// The rectangle of a placement key: the value of section/key (missing: "1,1,1,1,x"), read
// with a 260-character buffer and parsed by ParseSkinRect. A missing file reads as missing
// keys.
SkinRect ReadSkinRect(const IniFile& skin, std::string_view section, std::string_view key);

// What PlaceSkinButton does with its key: the control's rectangle; the point of each state
// picture its looks are cut from, (x - 1, y - 1); and whether it is disabled (x = 1 and y = 1,
// which a missing key gives).
struct ButtonPlacement {
    SkinRect rect;
    SkinPoint cut;
    bool disabled = false;
    bool operator==(const ButtonPlacement&) const = default;
};
ButtonPlacement ReadButtonPlacement(const IniFile& skin, std::string_view section, std::string_view key);

// PlaceSkinControl: the rectangle only.
SkinRect ReadControlPlacement(const IniFile& skin, std::string_view section, std::string_view key);

// MoveSkinControl: the position only; the control keeps its size whatever w and h say.
SkinPoint ReadControlPosition(const IniFile& skin, std::string_view section, std::string_view key);

// PlaceSkinButtonOffset: the rectangle from the first key, and the cut point (x2 - 1, y2 - 1)
// from the second key, where one picture serves for all five looks. Never disables.
ButtonPlacement ReadButtonOffsetPlacement(const IniFile& skin, std::string_view section, std::string_view key,
    std::string_view section2, std::string_view key2);

// Section "SCREEN" of a skin file. Picture names are relative to the skin folder; the
// resolved paths are given too.
struct SkinScreen {
    // "Main": the background picture; nullopt when missing or empty (the dialog cannot be shown).
    std::optional<std::string> main;
    // "Mask": the shape picture; the value of "Main" when missing or empty.
    std::optional<std::string> mask;
    // "Link": the web address of the link button; `defaultLink` when missing or empty.
    std::string link;

    std::optional<std::filesystem::path> MainPath(const std::filesystem::path& skinFolder) const;
    std::optional<std::filesystem::path> MaskPath(const std::filesystem::path& skinFolder) const;
};
SkinScreen ReadSkinScreen(const std::filesystem::path& skinFile, std::string_view defaultLink = {});

} // namespace vexlo::settings
