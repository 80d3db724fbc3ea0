// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexlo::session {

// The 32-bit big-endian number at `offset` of `bytes` (which holds at least offset + 4 bytes):
// the byte order of the instance socket's and the focus hook's messages.
inline std::uint32_t BigEndianAt(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | bytes[offset + i];
    return value;
}

} // namespace vexlo::session
