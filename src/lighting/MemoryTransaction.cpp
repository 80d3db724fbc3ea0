// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/MemoryTransaction.h"

#include "device/CommandProtocol.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"

#include <optional>
#include <vector>

namespace vexlo::lighting {

// Compares the wanted writes with what the link knows of the keyboard's memory, sends those that
// differ between a begin and an end command, and then updates that knowledge. The hold is taken
// before the comparison and lasts until the function returns. Without a connected keyboard no hold
// is taken, but the later steps still run.
device::CommandStatus SendMemoryTransaction(device::DeviceLink& link, device::KnownMemory::Area area,
    std::span<const MemoryWrite> writes, const std::function<device::CommandStatus(const MemoryWrite&)>& send)
{
    if (writes.empty())
        return device::kCommandOk;
    // Held from the look at what the keyboard holds to the end of the transaction, so that
    // no other program writes in between; taking it also tells whether one did before.
    std::optional<device::DeviceLink::Hold> hold;
    if (link.KeyboardConnected()) {
        hold.emplace(link, device::BuildRequest(device::CMD_BEGIN, 0, 0));
        if (hold->Status() != device::kCommandOk)
            return hold->Status();
    }
    device::KnownMemory& known = link.Known();
    std::vector<const MemoryWrite*> needed;
    for (const MemoryWrite& write : writes) {
        if (!known.Holds(area, write.address, write.bytes))
            needed.push_back(&write);
    }
    if (needed.empty())
        return device::kCommandOk;

    device::CommandStatus result = device::CmdBegin(link);
    if (result == device::kCommandOk) {
        for (const MemoryWrite* write : needed) {
            const device::CommandStatus written = send(*write);
            // Keeps the first failure; the remaining writes are still sent.
            if (written != device::kCommandOk && result == device::kCommandOk)
                result = written;
        }
    }
    // Sent even after a refused begin; its status counts only if nothing failed earlier.
    const device::CommandStatus ended = device::CmdEnd(link);
    if (result == device::kCommandOk)
        result = ended;
    // One failure makes all the needed writes unknown, including those that succeeded, so a
    // repeated call sends them again.
    for (const MemoryWrite* write : needed) {
        if (result == device::kCommandOk)
            known.Note(area, write->address, write->bytes);
        else
            known.Forget(area, write->address, write->bytes.size());
    }
    return result;
}

} // namespace vexlo::lighting
