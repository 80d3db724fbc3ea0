#include "session/UserColourStore.h"

#include "settings/AtomicFile.h"
#include "settings/IniFile.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vexlo::session {

namespace {

constexpr const char* kPresentSection = "PRESENTMODE";
constexpr const char* kPresentKey = "mode";
constexpr const char* kNameSection = "MODENAME";
constexpr const char* kToolKey = "tool";
constexpr const char* kBaseColourKey = "jcolor";
constexpr const char* kPaintColourKey = "color";
constexpr int kModes = 10;

std::string ModeSection(int mode)
{
    return "Mode" + std::to_string(mode);
}

// Reads up to values.size() decimal numbers separated by commas; fields that are missing or
// not numbers keep what values held.
template <std::size_t N>
void ReadNumbers(std::string_view text, std::array<int, N>& values)
{
    std::size_t field = 0;
    while (field < N) {
        const std::size_t start = text.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            break;
        text.remove_prefix(start);
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error == std::errc())
            values[field] = value;
        ++field;
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
        (void)end;
    }
}

lighting::Colour ColourOf(int red, int green, int blue)
{
    return lighting::MakeColour(std::uint8_t(std::clamp(red, 0, 255)), std::uint8_t(std::clamp(green, 0, 255)),
                                std::uint8_t(std::clamp(blue, 0, 255)));
}

lighting::Colour ReadColour(const settings::IniDocument& doc, const std::string& section, const char* key)
{
    std::array<int, 3> rgb{0, 0, 0};
    if (const auto text = doc.Find(section, key))
        ReadNumbers(*text, rgb);
    return ColourOf(rgb[0], rgb[1], rgb[2]);
}

std::string ColourText(lighting::Colour c)
{
    return std::to_string(lighting::RedOf(c)) + "," + std::to_string(lighting::GreenOf(c)) + "," +
           std::to_string(lighting::BlueOf(c));
}

} // namespace

UserColourStore::UserColourStore(std::filesystem::path file) : file_(std::move(file)) {}

int UserColourStore::PresentMode() const
{
    const int mode = settings::IniFile(file_).GetInt(kPresentSection, kPresentKey, 0);
    return mode >= 0 && mode < kModes ? mode : 0;
}

std::string UserColourStore::ModeName(int mode) const
{
    return settings::IniFile(file_).GetString(kNameSection, std::to_string(mode), "0");
}

UserModeSettings UserColourStore::Settings(int mode) const
{
    const settings::IniDocument doc = settings::IniFile(file_).Load();
    const std::string section = ModeSection(mode);
    UserModeSettings settings;
    std::array<int, 1> tool{0};
    if (const auto text = doc.Find(section, kToolKey))
        ReadNumbers(*text, tool);
    settings.tool = tool[0] == 1 ? 1 : 0;
    settings.baseColour = ReadColour(doc, section, kBaseColourKey);
    settings.paintColour = ReadColour(doc, section, kPaintColourKey);
    return settings;
}

UserKeyColour UserColourStore::KeyColour(int mode, int slot) const
{
    std::array<int, 4> values{255, 0, 0, 1};
    if (const auto text = settings::IniFile(file_).Load().Find(ModeSection(mode), std::to_string(slot)))
        ReadNumbers(*text, values);
    return {ColourOf(values[0], values[1], values[2]), values[3] != 0};
}

void UserColourStore::SetPresentMode(int mode) const
{
    settings::IniFile(file_).WriteString(kPresentSection, kPresentKey, std::to_string(mode));
}

void UserColourStore::SetModeName(int mode, const std::string& name) const
{
    settings::IniFile(file_).WriteString(kNameSection, std::to_string(mode), name);
}

void UserColourStore::SetSettings(int mode, const UserModeSettings& s) const
{
    settings::IniDocument doc = settings::IniFile(file_).Load();
    const std::string section = ModeSection(mode);
    doc.Set(section, kToolKey, std::to_string(s.tool));
    doc.Set(section, kBaseColourKey, ColourText(s.baseColour));
    doc.Set(section, kPaintColourKey, ColourText(s.paintColour));
    settings::WriteFileAtomically(file_, doc.Serialize());
}

void UserColourStore::SetKeyColour(int mode, int slot, const UserKeyColour& key) const
{
    SetKeyColours(mode, {{slot, key}});
}

void UserColourStore::SetKeyColours(int mode, const std::vector<std::pair<int, UserKeyColour>>& keys) const
{
    settings::IniDocument doc = settings::IniFile(file_).Load();
    const std::string section = ModeSection(mode);
    for (const auto& [slot, key] : keys)
        doc.Set(section, std::to_string(slot), ColourText(key.colour) + "," + (key.mark ? "1" : "0"));
    settings::WriteFileAtomically(file_, doc.Serialize());
}

bool UserColourStore::CopyTemplate(const std::filesystem::path& templateFile, const std::filesystem::path& target)
{
    std::string contents;
    if (!settings::ReadWholeFile(templateFile, contents))
        contents.clear();
    return settings::WriteFileAtomically(target, contents);
}

} // namespace vexlo::session
