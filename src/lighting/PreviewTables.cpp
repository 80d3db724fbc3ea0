// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/PreviewTables.h"

#include "keys/KeyTables.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace vexlo::lighting {

namespace {

constexpr std::array<std::uint8_t, 32> kUp = { 1, 3, 5, 7, 10, 14, 18, 22, 26, 32, 38, 44, 50, 57, 65, 73, 81,
    89, 99, 109, 119, 129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255 };
constexpr std::array<std::uint8_t, 32> kDown = { 248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114,
    104, 94, 85, 77, 69, 61, 53, 47, 41, 35, 29, 24, 20, 16, 12, 8, 6, 4, 2, 0 };

constexpr std::array<std::uint8_t, 48> kBreathRise = { 22, 24, 27, 30, 33, 36, 39, 42, 45, 49, 53, 57, 61, 65,
    69, 73, 77, 81, 85, 89, 94, 99, 104, 109, 114, 119, 124, 129, 134, 140, 146, 152, 158, 164, 170, 176, 182,
    188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255 };
constexpr std::array<std::uint8_t, 16> kBreath128Start
    = { 3, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 18, 20 };
constexpr std::array<std::uint8_t, 17> kPulseRise
    = { 0, 4, 8, 14, 22, 33, 45, 61, 77, 94, 114, 134, 158, 182, 206, 234, 255 };
constexpr std::array<std::uint8_t, 16> kPulseTail = { 20, 18, 16, 14, 12, 10, 9, 8, 7, 6, 5, 4, 3, 2, 2, 1 };

constexpr std::array<Colour, 192> MakeRainbow()
{
    std::array<Colour, 192> table {};
    for (std::size_t k = 0; k < 32; ++k) {
        table[k] = MakeColour(255, kUp[k], 0);
        table[32 + k] = MakeColour(kDown[k], 255, 0);
        table[64 + k] = MakeColour(0, 255, kUp[k]);
        table[96 + k] = MakeColour(0, kDown[k], 255);
        table[128 + k] = MakeColour(kUp[k], 0, 255);
        table[160 + k] = MakeColour(255, 0, kDown[k]);
    }
    return table;
}

constexpr std::array<std::uint8_t, 96> MakeBreath96()
{
    std::array<std::uint8_t, 96> table {};
    for (std::size_t i = 0; i < 48; ++i) {
        table[i] = kBreathRise[i];
        table[95 - i] = kBreathRise[i];
    }
    return table;
}

constexpr std::array<std::uint8_t, 128> MakeBreath128()
{
    std::array<std::uint8_t, 128> table {};
    for (std::size_t i = 0; i < 64; ++i) {
        const std::uint8_t v = i < 16 ? kBreath128Start[i] : kBreathRise[i - 16];
        table[i] = v;
        table[127 - i] = v;
    }
    return table;
}

constexpr std::array<std::uint8_t, 128> MakePulse128()
{
    std::array<std::uint8_t, 128> table {};
    std::size_t n = 0;
    for (std::uint8_t v : kPulseRise)
        table[n++] = v;
    for (std::size_t i = 0; i < 47; ++i) // 248 down to 22
        table[n++] = kBreathRise[46 - i];
    for (std::uint8_t v : kPulseTail)
        table[n++] = v;
    return table; // the rest stays 0
}

constexpr std::array<std::uint8_t, kLedOrderCount> MakeRandomOrder()
{
    // 38 shares no factor with 105, so i x 38 + 11 (mod 105) visits every position once.
    std::array<std::uint8_t, kLedOrderCount> table {};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = std::uint8_t((i * 38 + 11) % kLedOrderCount);
    return table;
}

// Keys by the name of their display text (the part after "IDS_KEYBOARD_"); "FN" is the
// Fn key, "" an empty cell.
using Name = std::string_view;

// clang-format off
    constexpr std::array<std::array<Name, kWaveColumns>, kWaveRows> kWaveGridNames = { {
        { "", "", "ESC", "F1", "F2", "F3", "F4", "", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
          "PRINT", "SCROLL", "PAUSE", "", "", "", "" },
        { "", "AID1", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "MINUS", "EQU", "BS", "BS",
          "INSERT", "HOME", "PAGE_UP", "NUM", "S_VIR", "S_AST", "S_MINUS" },
        { "", "TAB", "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "SB1", "SB2", "AV", "AV",
          "DELETE", "END", "PAGE_DOWN", "S_7", "S_8", "S_9", "" },
        { "", "CAPS", "A", "S", "D", "F", "G", "H", "J", "K", "L", "SEM", "QUOT", "ENTER", "ENTER", "",
          "", "", "", "S_4", "S_5", "S_6", "S_PLUS" },
        { "LSHIFT", "K45", "Z", "X", "C", "V", "B", "N", "M", "COMMA", "PER", "VIR", "", "", "RSHIFT", "RSHIFT",
          "", "UP", "", "S_1", "S_2", "S_3", "S_ENTER" },
        { "LCTRL", "LWIN", "LALT", "", "", "", "SPACE", "", "", "RALT", "RWIN", "FN", "APP", "", "RCTRL", "RCTRL",
          "LEFT", "DOWN", "RIGHT", "S_0", "S_0", "S_DEL", "" },
    } };

    constexpr std::array<Name, kLedOrderCount> kLedOrderNames = {
        "PAUSE", "SCROLL", "PRINT", "F12", "F11", "F10", "F9", "F8", "F7", "F6", "F5", "F4", "F3", "F2", "F1",
        "ESC", "AID1", "TAB", "CAPS", "LSHIFT", "LCTRL", "LWIN", "LALT", "SPACE", "RALT", "FN", "APP", "RCTRL",
        "LEFT", "DOWN", "RIGHT", "S_0", "S_DEL", "S_ENTER", "S_PLUS", "S_MINUS", "S_AST", "S_VIR", "NUM",
        "PAGE_UP", "HOME", "INSERT", "BS", "EQU", "MINUS", "0", "9", "8", "7", "6", "5", "4", "3", "2", "1",
        "Q", "A", "K45", "Z", "X", "C", "V", "B", "N", "M", "COMMA", "PER", "VIR", "RSHIFT", "UP",
        "S_1", "S_2", "S_3", "S_6", "S_9", "S_8", "S_7", "PAGE_DOWN", "END", "DELETE", "AV", "SB2", "SB1",
        "P", "O", "I", "U", "Y", "T", "R", "E", "W", "S", "D", "F", "G", "H", "J", "K", "L", "SEM", "QUOT",
        "ENTER", "S_4", "S_5",
    };

    const std::array<std::vector<Name>, kRingCount> kRingNames = { {
        { "I" },
        { "9", "O", "K", "J", "U", "8", "F7" },
        { "F8", "0", "P", "L", "COMMA", "M", "N", "H", "Y", "7", "F6" },
        { "MINUS", "SB1", "SEM", "PER", "B", "G", "T", "6", "F5" },
        { "F9", "EQU", "SB2", "QUOT", "VIR", "RALT", "SPACE", "V", "F", "R", "5" },
        { "F10", "FN", "C", "D", "E", "4", "F4" },
        { "F11", "APP", "X", "S", "W", "3", "F3", "BS", "ENTER", "RSHIFT", "AV" },
        { "F12", "INSERT", "DELETE", "RCTRL", "LALT", "Z", "A", "Q", "2", "F2" },
        { "PRINT", "HOME", "END", "LEFT", "LWIN", "1", "F1", "UP", "K45" },
        { "SCROLL", "PAGE_UP", "PAGE_DOWN", "LSHIFT", "CAPS", "TAB", "DOWN" },
        { "ESC", "AID1", "LCTRL", "RIGHT", "PAUSE" },
        {},
    } };

    const std::array<std::vector<Name>, kSweepRows> kSweepNames = { {
        { "ESC", "RIGHT" },
        { "F1", "DOWN" },
        { "F2", "LEFT", "AID1", "UP" },
        { "F3", "RCTRL", "1", "RSHIFT", "TAB" },
        { "F4", "APP", "2", "Q", "ENTER" },
        { "F5", "FN", "3", "VIR", "W", "QUOT" },
        { "F6", "RALT", "4", "PER", "E", "SEM" },
        { "F7", "COMMA", "5", "COMMA", "R", "L" },
        { "9", "M", "6", "M", "T", "K" },
        { "O", "N", "7", "J", "Y", "J" },
        { "K", "H", "U", "U", "U", "U" },
        { "J", "Y" },
        { "U", "U" },
    } };

    constexpr std::array<std::array<Name, 2>, kPathPairCount> kPathPairNames = { {
        { "6", "M" }, { "7", "N" }, { "8", "B" }, { "9", "G" }, { "O", "T" }, { "K", "6" }, { "M", "7" },
        { "N", "8" }, { "B", "I" }, { "G", "J" }, { "T", "H" }, { "Y", "Y" }, { "U", "U" },
        { "", "" }, { "", "" }, { "", "" },
    } };
// clang-format on

constexpr std::string_view kNamePrefix = "IDS_KEYBOARD_";

// Button index of a named key: its NewKeyList row gives the control, the keyboard view the
// button. -1 for an empty name.
int ButtonOf(Name name)
{
    if (name.empty())
        return -1;
    if (name == "FN")
        return ButtonIndexOfControl(keys::kFnControlId);
    for (const keys::NewKey& key : keys::NewKeyList) {
        const std::string_view nameKey = key.nameKey;
        if (nameKey.size() == kNamePrefix.size() + name.size() && nameKey.starts_with(kNamePrefix)
            && nameKey.substr(kNamePrefix.size()) == name)
            return ButtonIndexOfControl(key.controlId);
    }
    return -1;
}

std::vector<int> ButtonsOf(const std::vector<Name>& names)
{
    std::vector<int> buttons;
    buttons.reserve(names.size());
    for (Name name : names)
        buttons.push_back(ButtonOf(name));
    return buttons;
}

PreviewKeyTables BuildKeyTables()
{
    PreviewKeyTables t;
    for (int r = 0; r < kWaveRows; ++r) {
        for (int c = 0; c < kWaveColumns; ++c)
            t.WaveGrid[std::size_t(r)][std::size_t(c)]
                = ButtonOf(kWaveGridNames[std::size_t(r)][std::size_t(c)]);
    }
    for (std::size_t i = 0; i < kLedOrderNames.size(); ++i)
        t.LedOrder[i] = ButtonOf(kLedOrderNames[i]);
    for (const auto& row : t.WaveGrid)
        for (const int button : row)
            if (button >= 0 && std::find(t.LedOrder.begin(), t.LedOrder.end(), button) == t.LedOrder.end()
                && std::find(t.GridOnly.begin(), t.GridOnly.end(), button) == t.GridOnly.end())
                t.GridOnly.push_back(button);
    for (std::size_t g = 0; g < kRingNames.size(); ++g)
        t.RingTable[g] = ButtonsOf(kRingNames[g]);
    for (std::size_t k = 0; k < kSweepNames.size(); ++k)
        t.SweepTable[k] = ButtonsOf(kSweepNames[k]);
    for (std::size_t k = 0; k < kPathPairNames.size(); ++k)
        t.PathPairs[k] = { ButtonOf(kPathPairNames[k][0]), ButtonOf(kPathPairNames[k][1]) };
    const auto buttons = KeyButtons();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        t.SlotOfButton[i] = buttons[i].slot;
    t.KeyI = ButtonOf("I");
    t.KeyL = ButtonOf("L");
    t.KeyLCtrl = ButtonOf("LCTRL");
    return t;
}

} // namespace

constexpr std::array<Colour, 192> Rainbow192 = MakeRainbow();
constexpr std::array<Colour, 256> RandomColours = [] {
    std::array<Colour, 256> table {};
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = Rainbow192[i % 192];
    return table;
}();
constexpr std::array<std::uint8_t, 96> Breath96 = MakeBreath96();
constexpr std::array<std::uint8_t, 128> Breath128 = MakeBreath128();
constexpr std::array<std::uint8_t, 128> Pulse128 = MakePulse128();
constexpr std::array<std::uint8_t, kLedOrderCount> RandomOrder = MakeRandomOrder();

const PreviewKeyTables& PreviewKeys()
{
    static const PreviewKeyTables tables = BuildKeyTables();
    return tables;
}

} // namespace vexlo::lighting
