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

// Writes the chosen chunks of page into the key-colour page of profile 0..2: CMD_BEGIN, one
// CMD_WRITE_KEY_COLOURS per chunk, CMD_END; nothing at all when no chunk is chosen. Blocks
// for the exchanges. Returns 1, or the first failure (the chunks after it are still sent).
device::CommandStatus SendKeyColourChunks(device::DeviceLink& link, int profile,
    std::span<const std::uint8_t, device::kKeyColourPageSize> page,
    ColourChunks chunks = ColourChunks().set());

} // namespace vexlo::lighting
