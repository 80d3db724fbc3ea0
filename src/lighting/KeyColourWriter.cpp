#include "lighting/KeyColourWriter.h"

#include "device/CommandSet.h"

#include <algorithm>

namespace vexlo::lighting {

ColourChunks ChangedColourChunks(std::span<const std::uint8_t, device::kKeyColourPageSize> before,
    std::span<const std::uint8_t, device::kKeyColourPageSize> after)
{
    ColourChunks changed;
    for (int k = 0; k < kColourChunks; ++k) {
        const std::size_t from = std::size_t(k) * kColourChunkBytes;
        changed[std::size_t(k)] = !std::equal(before.begin() + std::ptrdiff_t(from),
            before.begin() + std::ptrdiff_t(from + kColourChunkBytes), after.begin() + std::ptrdiff_t(from));
    }
    return changed;
}

device::CommandStatus SendKeyColourChunks(device::DeviceLink& link, int profile,
    std::span<const std::uint8_t, device::kKeyColourPageSize> page, ColourChunks chunks)
{
    if (chunks.none())
        return device::kCommandOk;
    device::CommandStatus result = device::kCommandOk;
    device::CmdBegin(link);
    for (int k = 0; k < kColourChunks; ++k) {
        if (!chunks[std::size_t(k)])
            continue;
        const auto chunk = page.subspan(std::size_t(k) * kColourChunkBytes, kColourChunkBytes);
        const device::CommandStatus written
            = device::CmdWriteKeyColours(link, profile, k * kColourChunkKeys, chunk);
        if (written != device::kCommandOk && result == device::kCommandOk)
            result = written;
    }
    device::CmdEnd(link);
    return result;
}

} // namespace vexlo::lighting
