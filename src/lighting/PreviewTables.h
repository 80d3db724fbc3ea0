// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "lighting/KeyboardView.h"
#include "lighting/LightingRecord.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vexlo::lighting {

// Constant tables of the lighting preview. Key tables hold button indices of the keyboard
// view (see KeyboardView.h); -1 marks an empty cell or entry.

extern const std::array<Colour, 192> Rainbow192;
// Random colours: entry i is Rainbow192[i mod 192].
extern const std::array<Colour, 256> RandomColours;
extern const std::array<std::uint8_t, 96> Breath96;
extern const std::array<std::uint8_t, 128> Breath128;
extern const std::array<std::uint8_t, 128> Pulse128;

inline constexpr int kWaveRows = 6;
inline constexpr int kWaveColumns = 23;
inline constexpr int kLedOrderCount = 105;
inline constexpr int kRingCount = 12;
inline constexpr int kSweepRows = 20;
inline constexpr int kPathPairCount = 16;

// A fixed permutation of the positions 0..104 of LedOrder (the order sparkles appear in).
extern const std::array<std::uint8_t, kLedOrderCount> RandomOrder;

struct PreviewKeyTables {
    // Button index per grid cell: WaveGrid[row][column].
    std::array<std::array<int, kWaveColumns>, kWaveRows> WaveGrid {};
    std::array<int, kLedOrderCount> LedOrder {};
    // Keys of WaveGrid that LedOrder leaves out (the right Super key), so that a wave that
    // lights their cell also draws them.
    std::vector<int> GridOnly;
    std::array<std::vector<int>, kRingCount> RingTable; // rings around I, inner first
    std::array<std::vector<int>, kSweepRows> SweepTable;
    std::array<std::array<int, 2>, kPathPairCount> PathPairs {};
    // Colour slot of every button index (KeyButtons()[i].slot).
    std::array<std::uint8_t, kKeyButtonCount> SlotOfButton {};
    // Named keys the scripted show watches.
    int KeyI = -1;
    int KeyL = -1;
    int KeyLCtrl = -1;
};

// The key tables, resolved once from the key names to the keyboard view's buttons.
const PreviewKeyTables& PreviewKeys();

} // namespace vexlo::lighting
