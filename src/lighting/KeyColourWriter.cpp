// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/KeyColourWriter.h"

#include "device/CommandProtocol.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "lighting/MemoryTransaction.h"

#include <algorithm>
#include <vector>

namespace vexlo::lighting {

namespace {

constexpr auto kArea = device::KnownMemory::Area::KeyColours;

std::size_t KnownAddress(int profile, int keyIndex)
{
    return std::size_t(profile) * device::kKeyColourPageSize
        + std::size_t(keyIndex) * device::kKeyColourBytesPerKey;
}

bool IsProfile(int profile)
{
    return profile >= 0 && profile < device::kProfileCount;
}

} // namespace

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
    std::span<const std::uint8_t, device::kKeyColourPageSize> page, ColourChunks chunks, ColourChunks* sent)
{
    if (sent)
        sent->reset();
    std::vector<MemoryWrite> writes;
    for (int k = 0; k < kColourChunks; ++k) {
        if (chunks[std::size_t(k)])
            writes.push_back({ KnownAddress(profile, k * kColourChunkKeys),
                page.subspan(std::size_t(k) * kColourChunkBytes, kColourChunkBytes) });
    }
    const auto send = [&](const MemoryWrite& write) {
        const int keyIndex = int(write.address % device::kKeyColourPageSize / device::kKeyColourBytesPerKey);
        if (sent)
            sent->set(std::size_t(keyIndex / kColourChunkKeys));
        return device::CmdWriteKeyColours(link, profile, keyIndex, write.bytes);
    };
    return IsProfile(profile) ? SendMemoryTransaction(link, kArea, writes, send) : device::kCommandBadProfile;
}

device::CommandStatus SendKeyColours(
    device::DeviceLink& link, int profile, int keyIndex, std::span<const std::uint8_t> rgb)
{
    if (!IsProfile(profile) || keyIndex < 0)
        return device::kCommandBadProfile;
    const MemoryWrite write { KnownAddress(profile, keyIndex), rgb };
    return SendMemoryTransaction(link, kArea, std::span(&write, 1),
        [&](const MemoryWrite& w) { return device::CmdWriteKeyColours(link, profile, keyIndex, w.bytes); });
}

} // namespace vexlo::lighting
