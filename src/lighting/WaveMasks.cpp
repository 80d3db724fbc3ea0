// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/WaveMasks.h"

namespace vexlo::lighting {

void WaveMasks::SetAll(int column, std::uint8_t bits)
{
    for (Mask& mask : m)
        mask[std::size_t(column)] |= bits;
}

void WaveMasks::AssignAll(int column, std::uint8_t value)
{
    for (Mask& mask : m)
        mask[std::size_t(column)] = value;
}

std::uint8_t WaveMasks::ColumnOr(int column) const
{
    const auto c = std::size_t(column);
    return std::uint8_t(m[0][c] | m[1][c] | m[2][c] | m[3][c]);
}

void WaveMasks::Propagate()
{
    const std::array<Mask, 4> old = m;
    constexpr std::size_t last = kWaveColumns - 1;
    for (std::size_t j = 0; j < kWaveColumns; ++j) {
        const std::uint8_t fromRight0 = j < last ? old[0][j + 1] : 0;
        const std::uint8_t fromRight3 = j < last ? old[3][j + 1] : 0;
        const std::uint8_t fromLeft1 = j > 0 ? old[1][j - 1] : 0;
        const std::uint8_t fromLeft2 = j > 0 ? old[2][j - 1] : 0;
        m[0][j] = std::uint8_t(old[0][j] << 1 | fromRight0);
        m[3][j] = std::uint8_t(old[3][j] >> 1 | fromRight3);
        m[1][j] = std::uint8_t(old[1][j] << 1 | fromLeft1);
        m[2][j] = std::uint8_t(old[2][j] >> 1 | fromLeft2);
    }
}

void WaveMasks::Fall()
{
    for (std::size_t j = 0; j < kWaveColumns; ++j) {
        m[0][j] = std::uint8_t(m[0][j] << 1);
        m[1][j] = std::uint8_t(m[1][j] << 1);
        m[2][j] = std::uint8_t(m[2][j] >> 1);
        m[3][j] = std::uint8_t(m[3][j] >> 1);
    }
}

} // namespace vexlo::lighting
