// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "lighting/PreviewTables.h"

#include <array>
#include <cstdint>

namespace vexlo::lighting {

// Four wave fronts over the columns of WaveGrid: one byte per column, bit r = grid row r
// (bits 6 and 7 are rows below the grid, kept until they are shifted out).
struct WaveMasks {
    using Mask = std::array<std::uint8_t, kWaveColumns>;
    std::array<Mask, 4> m {};

    void Clear() { m = {}; }
    // Sets bits in the column of all four masks.
    void SetAll(int column, std::uint8_t bits);
    // Replaces the column of all four masks.
    void AssignAll(int column, std::uint8_t value);
    // The column of the four masks ORed together.
    std::uint8_t ColumnOr(int column) const;
    // True when row r of the column is set in any mask.
    bool Hit(int row, int column) const { return (ColumnOr(column) >> row & 1) != 0; }

    // One ripple step: m0 moves left and down, m1 right and down, m2 right and up, m3 left
    // and up, each front widening as it goes.
    void Propagate();
    // One rain step: m0 and m1 move one row down, m2 and m3 one row up, no column moves.
    void Fall();
};

} // namespace vexlo::lighting
