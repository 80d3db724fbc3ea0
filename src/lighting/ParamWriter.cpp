// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/ParamWriter.h"

#include "device/CommandSet.h"
#include "lighting/MemoryTransaction.h"

#include <vector>

namespace vexlo::lighting {

device::CommandStatus SendParamWrites(device::DeviceLink& link, int profile, const LightingWrites& writes)
{
    if (profile < 0 || profile >= device::kProfileCount)
        return writes.empty() ? device::kCommandOk : device::kCommandBadProfile;
    std::vector<MemoryWrite> pieces;
    pieces.reserve(writes.size());
    for (const ParamWrite& write : writes)
        pieces.push_back({ ParamAddress(profile, write.offset), write.bytes });
    return SendMemoryTransaction(
        link, device::KnownMemory::Area::Parameters, pieces, [&](const MemoryWrite& w) {
            return device::CmdWriteParams(link, std::uint16_t(w.address), w.bytes);
        });
}

} // namespace vexlo::lighting
