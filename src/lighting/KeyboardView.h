// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <span>

namespace vexlo::lighting {

// The keyboard's LED grid: 6 rows of 21 colour slots; the key-colour area holds 3 bytes
// (red, green, blue) per slot.
inline constexpr int kLedRows = 6;
inline constexpr int kLedColumns = 21;
inline constexpr int kColourSlots = kLedRows * kLedColumns; // 126
inline constexpr std::uint8_t kFnSlot = 110;
inline constexpr std::uint8_t kMacroKeySlot = 125; // shared by the nine G keys

// The key buttons of the keyboard view that carry a colour overlay: the 105 main keys in
// their walking order (keys::MainKeyList), then Fn, then the nine G keys.
inline constexpr int kMainKeyButtons = 105;
inline constexpr int kFnButton = kMainKeyButtons;
inline constexpr int kFirstMacroKeyButton = kFnButton + 1;
inline constexpr int kKeyButtonCount = kFirstMacroKeyButton + 9; // 115

struct KeyButton {
    int controlId = 0;
    std::uint8_t slot = 0;
};

// All kKeyButtonCount buttons, by button index.
std::span<const KeyButton> KeyButtons();

// Button index of a control id, or -1 when the control is no key button (D1-D6 included).
int ButtonIndexOfControl(int controlId);

// The colour slot of a control: its place in the LED grid for main keys, 110 for Fn, 125
// for the G keys, and 0 for any other control (D1-D6 paint the Esc key's slot).
std::uint8_t ColourSlotOfControl(int controlId);

// The control id sitting at a colour slot (the first G key for slot 125), 0 when none.
int ControlAtSlot(int slot);

} // namespace vexlo::lighting
