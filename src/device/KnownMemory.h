// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/Commands.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace vexlo::device {

// What this program knows the keyboard's memory holds: bytes it wrote (or read) since the
// attach, in the areas whose writes may be left out when they would change nothing. Anything
// another program or the keyboard itself may have changed is forgotten (DeviceLink does that
// for other programs and attaches; the writers after a failure). Thread-safe.
class KnownMemory {
public:
    enum class Area : std::uint8_t {
        Parameters, // the three lighting records, address = profile x 42 + offset
        KeyColours, // the three key-colour pages, address = profile x 512 + key index x 3
    };

    KnownMemory();

    // True when every byte at address.. is known and equal to bytes (an empty span: true).
    // Addresses past the area are never known.
    bool Holds(Area area, std::size_t address, std::span<const std::uint8_t> bytes) const;
    // The known bytes at address..; false (out untouched) unless every one is known.
    bool Read(Area area, std::size_t address, std::span<std::uint8_t> out) const;
    // The keyboard now holds bytes at address.. (the part inside the area is kept).
    void Note(Area area, std::size_t address, std::span<const std::uint8_t> bytes);
    void Forget(Area area, std::size_t address, std::size_t length);
    void ForgetAll();

private:
    struct Region {
        std::vector<std::uint8_t> bytes;
        std::vector<bool> known;
    };
    Region& Of(Area area) { return regions_[static_cast<std::size_t>(area)]; }
    const Region& Of(Area area) const { return regions_[static_cast<std::size_t>(area)]; }

    mutable std::mutex mutex_;
    Region regions_[2];
};

} // namespace vexlo::device
