// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/KnownMemory.h"

#include <algorithm>

namespace vexlo::device {

KnownMemory::KnownMemory()
{
    const std::size_t sizes[] = { kLightingRecordSize * kProfileCount, kKeyColourPageSize * kProfileCount };
    for (std::size_t i = 0; i < std::size(regions_); ++i) {
        regions_[i].bytes.assign(sizes[i], 0);
        regions_[i].known.assign(sizes[i], false);
    }
}

bool KnownMemory::Holds(Area area, std::size_t address, std::span<const std::uint8_t> bytes) const
{
    std::lock_guard lock(mutex_);
    const Region& region = Of(area);
    if (address > region.bytes.size() || bytes.size() > region.bytes.size() - address)
        return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!region.known[address + i] || region.bytes[address + i] != bytes[i])
            return false;
    }
    return true;
}

bool KnownMemory::Read(Area area, std::size_t address, std::span<std::uint8_t> out) const
{
    std::lock_guard lock(mutex_);
    const Region& region = Of(area);
    if (address > region.bytes.size() || out.size() > region.bytes.size() - address)
        return false;
    const auto from = region.known.begin() + std::ptrdiff_t(address);
    if (!std::all_of(from, from + std::ptrdiff_t(out.size()), [](bool known) { return known; }))
        return false;
    std::copy_n(region.bytes.begin() + std::ptrdiff_t(address), out.size(), out.begin());
    return true;
}

void KnownMemory::Note(Area area, std::size_t address, std::span<const std::uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    Region& region = Of(area);
    for (std::size_t i = 0; i < bytes.size() && address + i < region.bytes.size(); ++i) {
        region.bytes[address + i] = bytes[i];
        region.known[address + i] = true;
    }
}

void KnownMemory::Forget(Area area, std::size_t address, std::size_t length)
{
    std::lock_guard lock(mutex_);
    Region& region = Of(area);
    for (std::size_t i = address; i < region.known.size() && i - address < length; ++i)
        region.known[i] = false;
}

void KnownMemory::ForgetAll()
{
    std::lock_guard lock(mutex_);
    for (Region& region : regions_)
        std::fill(region.known.begin(), region.known.end(), false);
}

} // namespace vexlo::device
