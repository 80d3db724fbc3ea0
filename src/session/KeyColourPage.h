// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>

#include "device/Commands.h"
#include "lighting/LightingRecord.h"

namespace vexlo::session {

// One profile's page of key colours as the keyboard holds it: red, green, blue per slot.
using KeyColourPage = std::array<std::uint8_t, device::kKeyColourPageSize>;

inline lighting::Colour SlotColour(const KeyColourPage& page, int slot)
{
    const std::size_t at = std::size_t(slot) * device::kKeyColourBytesPerKey;
    return lighting::MakeColour(page[at], page[at + 1], page[at + 2]);
}

inline void SetSlotColour(KeyColourPage& page, int slot, lighting::Colour colour)
{
    const std::size_t at = std::size_t(slot) * device::kKeyColourBytesPerKey;
    page[at] = lighting::RedOf(colour);
    page[at + 1] = lighting::GreenOf(colour);
    page[at + 2] = lighting::BlueOf(colour);
}

} // namespace vexlo::session
