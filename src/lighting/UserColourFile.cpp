// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/UserColourFile.h"

#include "settings/AppPaths.h"
#include "settings/AtomicFile.h"
#include "settings/IniFile.h"
#include "settings/SkinValues.h"
#include "settings/UserDataFolder.h"

#include <algorithm>
#include <cstdio>

namespace vexlo::lighting {

namespace {

using settings::IniDocument;
using settings::IniFile;

constexpr size_t kValueBufferChars = 260;

std::string ModeSection(int mode)
{
    return "Mode" + std::to_string(mode);
}

bool ValidMode(int mode)
{
    return mode >= 0 && mode < UserColourFile::kUserModes;
}

// A value as the system reader gives it: the default when missing, cut to 259 characters.
std::string Value(
    const IniDocument& doc, std::string_view section, std::string_view key, std::string_view def)
{
    const auto value = doc.Find(section, key);
    return settings::CutToChars(value ? std::string_view(*value) : def, kValueBufferChars - 1);
}

std::uint8_t ColourByte(int v)
{
    return std::uint8_t(std::clamp(v, 0, 255));
}

// "r,g,b[,mark]" with the numbers the text lacks taken from `fields`.
settings::SkinRect Numbers(std::string_view text, settings::SkinRect fields)
{
    settings::ParseSkinRect(text, fields);
    return fields;
}

Colour ReadRgb(const IniDocument& doc, std::string_view section, std::string_view key)
{
    const auto n = Numbers(Value(doc, section, key, "0,0,0"), { 0, 0, 0, 0 });
    return MakeColour(ColourByte(n.x), ColourByte(n.y), ColourByte(n.w));
}

std::string RgbText(Colour c)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d,%d,%d", RedOf(c), GreenOf(c), BlueOf(c));
    return buf;
}

// The leading decimal number of a text, 0 when it starts with none.
int LeadingInt(std::string_view text)
{
    settings::SkinRect n { 0, 0, 0, 0 };
    settings::ParseSkinRect(text, n);
    return n.x;
}

} // namespace

UserColourFile UserColourFile::ForProfile(const settings::UserDataFolder& data, int profile)
{
    return UserColourFile(data.ColourFile(profile));
}

int UserColourFile::ReadModeIndex() const
{
    const IniDocument doc = IniFile(file_).Load();
    const int mode = LeadingInt(Value(doc, kPresentModeSection, kPresentModeKey, "0"));
    return ValidMode(mode) ? mode : 0;
}

bool UserColourFile::WriteModeIndex(int mode) const
{
    if (!ValidMode(mode))
        return false;
    return IniFile(file_).WriteString(kPresentModeSection, kPresentModeKey, std::to_string(mode));
}

std::string UserColourFile::ReadModeName(int mode) const
{
    if (!ValidMode(mode))
        return "0";
    return Value(IniFile(file_).Load(), kModeNameSection, std::to_string(mode), "0");
}

std::array<std::string, UserColourFile::kUserModes> UserColourFile::ReadModeNames() const
{
    const IniDocument doc = IniFile(file_).Load();
    std::array<std::string, kUserModes> names;
    for (int m = 0; m < kUserModes; ++m)
        names[std::size_t(m)] = Value(doc, kModeNameSection, std::to_string(m), "0");
    return names;
}

bool UserColourFile::WriteModeName(int mode, std::string_view name) const
{
    if (!ValidMode(mode))
        return false;
    return IniFile(file_).WriteString(kModeNameSection, std::to_string(mode), name);
}

UserColourFile::Mode UserColourFile::ReadMode(int mode) const
{
    if (!ValidMode(mode))
        mode = 0;
    const IniDocument doc = IniFile(file_).Load();
    const std::string section = ModeSection(mode);
    Mode m;
    m.tool = LeadingInt(Value(doc, section, kToolKey, "0")) != 0 ? 1 : 0;
    m.baseColour = ReadRgb(doc, section, kBaseColourKey);
    m.paintColour = ReadRgb(doc, section, kPaintColourKey);
    const auto buttons = KeyButtons();
    for (int i = 0; i < kModeKeys; ++i) {
        const std::uint8_t slot = buttons[std::size_t(i)].slot;
        const auto n
            = Numbers(Value(doc, section, std::to_string(slot), kDefaultKeyColour), { 255, 0, 0, 1 });
        m.keys[std::size_t(i)]
            = { slot, MakeColour(ColourByte(n.x), ColourByte(n.y), ColourByte(n.w)), n.h != 0 };
    }
    return m;
}

bool UserColourFile::WriteKey(int mode, int slot, Colour colour, bool marked) const
{
    const KeyWrite key { slot, colour, marked };
    return WriteKeys(mode, std::span(&key, 1));
}

bool UserColourFile::WriteKeys(int mode, std::span<const KeyWrite> keys) const
{
    if (!ValidMode(mode))
        return false;
    for (const KeyWrite& key : keys)
        if (key.slot < 0 || key.slot >= kColourSlots)
            return false;
    if (keys.empty())
        return true;
    const std::string section = ModeSection(mode);
    return IniFile(file_).Update([&](IniDocument& doc) {
        for (const KeyWrite& key : keys)
            doc.Set(section, std::to_string(key.slot), RgbText(key.colour) + (key.marked ? ",1" : ",0"));
        return true;
    });
}

bool UserColourFile::SaveUserModeSettings(int mode, int tool, Colour baseColour, Colour paintColour) const
{
    if (!ValidMode(mode))
        return false;
    // One read and one atomic write for the three values, so they change together.
    const std::string section = ModeSection(mode);
    return IniFile(file_).Update([&](IniDocument& doc) {
        doc.Set(section, kToolKey, std::to_string(tool));
        doc.Set(section, kBaseColourKey, RgbText(baseColour));
        doc.Set(section, kPaintColourKey, RgbText(paintColour));
        return true;
    });
}

bool UserColourFile::ResetFromTemplate(const settings::AppPaths& paths) const
{
    std::string text;
    if (!settings::ReadWholeFile(paths.TemplateColourFile(), text))
        text.clear();
    return settings::WriteFileAtomically(file_, text);
}

} // namespace vexlo::lighting
