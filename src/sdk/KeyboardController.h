// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device/Commands.h"
#include "lighting/LightingEdits.h"
#include "lighting/LightingRecord.h"
#include "sdk/ControllerData.h"

namespace vexlo::settings {
class Texts;
}

namespace vexlo::sdk {

// How the keyboard looks to lighting programs: one keyboard controller whose modes are the
// lighting effects the keyboard offers and whose one zone is the 6 x 21 grid of colour
// slots. Pure: the facts come in, the description and the bytes to write go out.

using KeyColourPage = std::array<std::uint8_t, device::kKeyColourPageSize>;

// One LED a client sees: a colour slot that has a key.
struct LedSlot {
    std::uint8_t slot = 0;
    std::string name;
};

// Every slot of the grid that has a key, in slot order, named after its key with the texts
// (the nine G keys share one slot, "G1-G9").
std::vector<LedSlot> BuildLedLayout(const settings::Texts& texts);

// What the keyboard told: its ids, firmware, where it was found, the mode codes it offers
// (status bytes 12..43), the active profile's lighting and key colours.
struct KeyboardFacts {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t firmware = 0;
    std::string location;
    std::span<const std::uint8_t> modeCodes;
    lighting::LightingState state;
    KeyColourPage page {};
};

// The codes of the modes clients see, in the keyboard's order: the offered codes the
// program knows (1..18, 20).
std::vector<std::uint8_t> ServedModeCodes(std::span<const std::uint8_t> modeCodes);

// The name lighting programs show for a mode code ("Static", "Wave", ..., "Direct" for the
// per-key user mode); empty for an unknown code.
std::string_view ModeName(std::uint8_t code);

// A mode as clients see it, with the values state holds (one set for every mode: the
// keyboard keeps one record per profile). Speed is the window's slider position 0..5.
ModeData DescribeMode(std::uint8_t code, const lighting::LightingState& state);

ControllerDescription DescribeKeyboard(const KeyboardFacts& facts, std::span<const LedSlot> leds);

// What a client's mode asks, as the writes of the window's lighting handlers (mode, then
// brightness, speed, direction and colour where the mode has them and they change), with
// state updated. withBrightness: the request carries a brightness (protocol 3 and later).
lighting::LightingWrites ApplyModeRequest(
    lighting::LightingState& state, std::uint8_t code, const ModeData& request, bool withBrightness);

} // namespace vexlo::sdk
