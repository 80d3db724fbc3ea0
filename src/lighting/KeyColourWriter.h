// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/CommandStatus.h"
#include "device/Commands.h"

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexlo::device {
class DeviceLink;
}

namespace vexlo::lighting {

// A profile's key-colour page goes to the keyboard in eight chunks of 18 keys (54 bytes).
inline constexpr std::size_t kColourChunkBytes = 54;
inline constexpr int kColourChunkKeys = 18;
inline constexpr int kColourChunks = 8;
using ColourChunks = std::bitset<kColourChunks>;

// The chunks in which two pages differ.
ColourChunks ChangedColourChunks(std::span<const std::uint8_t, device::kKeyColourPageSize> before,
    std::span<const std::uint8_t, device::kKeyColourPageSize> after);

// Writes the chosen chunks of page into the key-colour page of profile 0..2, leaving out those
// the keyboard is known to hold already (DeviceLink::Known, looked at with the keyboard held):
// CMD_BEGIN, one CMD_WRITE_KEY_COLOURS per chunk, CMD_END; nothing at all when no chunk is
// left. The chunks become known when the begin, every write and the end succeeded; any
// failure forgets them, so the next write sends them again. Blocks for the exchanges.
// Returns 1, or the first failure (a refused CMD_BEGIN sends no chunk; a failed CMD_END is a
// failure). *sent (optional) gets the chunks sent.
device::CommandStatus SendKeyColourChunks(device::DeviceLink& link, int profile,
    std::span<const std::uint8_t, device::kKeyColourPageSize> page,
    ColourChunks chunks = ColourChunks().set(), ColourChunks* sent = nullptr);

// Writes the colours of keys keyIndex.. (3 bytes each, at most 18 keys) into the page of
// profile 0..2 the same way: one CMD_WRITE_KEY_COLOURS in a transaction, nothing when the
// keyboard is known to hold them. Same results.
device::CommandStatus SendKeyColours(
    device::DeviceLink& link, int profile, int keyIndex, std::span<const std::uint8_t> rgb);

} // namespace vexlo::lighting
