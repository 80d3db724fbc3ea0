// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/SkinValues.h"

#include "settings/CIniFile.h"
#include "settings/IniFile.h"

#include <climits>

namespace vexlo::settings {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// One "%d" conversion at text[pos]: blanks, sign, at least one digit. Saturates.
bool ScanInt(std::string_view text, size_t& pos, int& out)
{
    size_t i = pos;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (text[i] - '0');
        ++i;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    out = static_cast<int>(value);
    pos = i;
    return true;
}

} // namespace

int ParseSkinRect(std::string_view value, SkinRect& rect)
{
    int* fields[] = { &rect.x, &rect.y, &rect.w, &rect.h };
    size_t pos = 0;
    int read = 0;
    for (int* field : fields) {
        if (read > 0) {
            if (pos >= value.size() || value[pos] != ',')
                break;
            ++pos;
        }
        if (!ScanInt(value, pos, *field))
            break;
        ++read;
    }
    return read;
}

SkinRect ReadSkinRect(const IniFile& skin, std::string_view section, std::string_view key)
{
    SkinRect rect;
    ParseSkinRect(skin.GetString(section, key, kMissingPlacement, kSkinValueBufferChars), rect);
    return rect;
}

ButtonPlacement ReadButtonPlacement(const IniFile& skin, std::string_view section, std::string_view key)
{
    ButtonPlacement p;
    p.rect = ReadSkinRect(skin, section, key);
    p.cut = { p.rect.x - 1, p.rect.y - 1 };
    p.disabled = p.rect.x == 1 && p.rect.y == 1;
    return p;
}

SkinRect ReadControlPlacement(const IniFile& skin, std::string_view section, std::string_view key)
{
    return ReadSkinRect(skin, section, key);
}

SkinPoint ReadControlPosition(const IniFile& skin, std::string_view section, std::string_view key)
{
    const SkinRect rect = ReadSkinRect(skin, section, key);
    return { rect.x, rect.y };
}

ButtonPlacement ReadButtonOffsetPlacement(const IniFile& skin, std::string_view section, std::string_view key,
    std::string_view section2, std::string_view key2)
{
    ButtonPlacement p;
    p.rect = ReadSkinRect(skin, section, key);
    const SkinRect picture = ReadSkinRect(skin, section2, key2);
    p.cut = { picture.x - 1, picture.y - 1 };
    return p;
}

std::optional<std::filesystem::path> SkinScreen::MainPath(const std::filesystem::path& skinFolder) const
{
    if (!main)
        return std::nullopt;
    return skinFolder / *main;
}

std::optional<std::filesystem::path> SkinScreen::MaskPath(const std::filesystem::path& skinFolder) const
{
    if (!mask)
        return std::nullopt;
    return skinFolder / *mask;
}

SkinScreen ReadSkinScreen(const std::filesystem::path& skinFile, std::string_view defaultLink)
{
    const CIniFile ini(skinFile);
    SkinScreen screen;
    screen.main = ini.Read(kScreenSection, "Main");
    screen.mask = ini.Read(kScreenSection, "Mask");
    if (!screen.mask)
        screen.mask = screen.main;
    screen.link = ini.Read(kScreenSection, "Link").value_or(std::string(defaultLink));
    return screen;
}

} // namespace vexlo::settings
