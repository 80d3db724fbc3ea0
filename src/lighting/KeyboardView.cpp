// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/KeyboardView.h"

#include "keys/KeyTables.h"

#include <array>

namespace vexlo::lighting {

namespace {

// Control id of the key button at each colour slot (row x 21 + column); 0 = no key.
// Slot 125 belongs to all nine G keys and is handled apart.
// clang-format off
    constexpr std::array<int, kColourSlots> kColourSlotTable = {
        // row 0: Esc, F1-F6, F7-F12, -, Print, Scroll, Pause, -, -, -, -
        1022, 1010, 1011, 1012, 1013, 1014, 1015, 1023, 1024, 1025, 1026, 1027, 1028, 0,
        1091, 1092, 1093, 0, 0, 0, 0,
        // row 1: Grave, 1-0, Minus, Equals, Backspace, Insert, Home, PageUp, NumLock, /, *, -
        1029, 1030, 1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1039, 1040, 1041, 1043,
        1094, 1095, 1096, 1104, 1105, 1106, 1107,
        // row 2: Tab, Q-P, [, ], Backslash, Delete, End, PageDown, keypad 7 8 9 +
        1056, 1044, 1045, 1046, 1047, 1048, 1049, 1050, 1051, 1052, 1053, 1054, 1055, 1042,
        1097, 1098, 1099, 1108, 1109, 1110, 1111,
        // row 3: Caps, A-L, Semicolon, Quote, -, Enter, -, -, -, keypad 4 5 6, -
        1069, 1058, 1059, 1060, 1061, 1062, 1063, 1064, 1065, 1066, 1067, 1068, 0, 1070,
        0, 0, 0, 1112, 1113, 1114, 0,
        // row 4: LShift, K45, Z-Slash, -, RShift, -, Up, -, keypad 1 2 3 Enter
        1082, 1199, 1071, 1072, 1073, 1074, 1075, 1076, 1077, 1078, 1079, 1080, 0, 1081,
        0, 1103, 0, 1115, 1116, 1117, 1118,
        // row 5: LCtrl, LWin, LAlt, Space, RAlt, Fn, App, -, RCtrl, -, -, RWin, -, -,
        //        Left, Down, Right, -, keypad 0, keypad Del, (G keys)
        1083, 1084, 1085, 1090, 1086, keys::kFnControlId, 1088, 0, 1089, 0, 0, 1087, 0, 0,
        1100, 1101, 1102, 0, 1120, 1119, 0,
    };
// clang-format on

std::uint8_t SlotInTable(int controlId)
{
    if (controlId <= 0)
        return 0;
    for (int slot = 0; slot < kColourSlots; ++slot) {
        if (kColourSlotTable[std::size_t(slot)] == controlId)
            return std::uint8_t(slot);
    }
    for (int id : keys::MacroKeyList) {
        if (id == controlId)
            return kMacroKeySlot;
    }
    return 0;
}

std::array<KeyButton, kKeyButtonCount> BuildButtons()
{
    std::array<KeyButton, kKeyButtonCount> buttons {};
    for (int i = 0; i < kMainKeyButtons; ++i) {
        const int id = keys::MainKeyList[std::size_t(i)].controlId;
        buttons[std::size_t(i)] = { id, SlotInTable(id) };
    }
    buttons[kFnButton] = { keys::kFnControlId, kFnSlot };
    for (int j = 0; j < keys::kMacroKeyButtons; ++j)
        buttons[std::size_t(kFirstMacroKeyButton + j)]
            = { keys::MacroKeyList[std::size_t(j)], kMacroKeySlot };
    return buttons;
}

const std::array<KeyButton, kKeyButtonCount>& Buttons()
{
    static const std::array<KeyButton, kKeyButtonCount> buttons = BuildButtons();
    return buttons;
}

} // namespace

std::span<const KeyButton> KeyButtons()
{
    return Buttons();
}

int ButtonIndexOfControl(int controlId)
{
    const auto& buttons = Buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i].controlId == controlId)
            return int(i);
    }
    return -1;
}

std::uint8_t ColourSlotOfControl(int controlId)
{
    return SlotInTable(controlId);
}

int ControlAtSlot(int slot)
{
    if (slot == kMacroKeySlot)
        return keys::MacroKeyList[0];
    if (slot < 0 || slot >= kColourSlots)
        return 0;
    return kColourSlotTable[std::size_t(slot)];
}

} // namespace vexlo::lighting
