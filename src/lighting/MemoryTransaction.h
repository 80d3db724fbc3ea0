// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/CommandStatus.h"
#include "device/KnownMemory.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace vexlo::device {
class DeviceLink;
}

namespace vexlo::lighting {

// One write of a memory transaction: bytes at address of a KnownMemory area.
struct MemoryWrite {
    std::size_t address = 0;
    std::span<const std::uint8_t> bytes;
};

// Holds the keyboard, leaves out the writes whose bytes it is known to hold, and sends the
// rest as one transaction: CMD_BEGIN, send(write) for each, CMD_END; nothing at all when none
// is left. A refused CMD_BEGIN sends no write; a failed CMD_END fails the transaction. The
// writes sent become known when everything succeeded and are forgotten otherwise. Blocks.
// Returns 1 or the first failure.
device::CommandStatus SendMemoryTransaction(device::DeviceLink& link, device::KnownMemory::Area area,
    std::span<const MemoryWrite> writes,
    const std::function<device::CommandStatus(const MemoryWrite&)>& send);

} // namespace vexlo::lighting
