// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "device/CommandStatus.h"
#include "keys/KeymapCodec.h"
#include "profiles/ConfigImage.h"

namespace vexlo::device {
class DeviceLink;
}

namespace vexlo::profiles {

// What an upload of the image writes: the macro area (with the macro names when they fit the
// keyboard's capacity) and the key maps of some profiles, encoded over the factory key map.
struct ImageUpload {
    std::vector<uint8_t> macroArea;
    bool withNames = true;
    std::vector<int> profiles;
    std::vector<keys::KeymapBuffer> keymaps; // one per profile
};

// Encodes the upload of the image's tables of `profiles` and its macros for a macro area of
// `capacity` bytes. No I/O. nullopt when the macros do not fit even without their names, or
// are more than the keyboard can number (nothing may then be written).
std::optional<ImageUpload> EncodeImageUpload(const ConfigImage& image, std::vector<int> profiles,
    std::size_t capacity, const keys::KeymapBuffer& defaultKeymap);

// Writes an upload in one transaction: CMD_BEGIN, the macro area, each key map, CMD_END.
// Blocks for the transfers. Returns the result of the last key-map write (0 when none), or
// the failure of CMD_BEGIN or CMD_END when that write succeeded.
device::CommandStatus SendImageUpload(device::DeviceLink& link, const ImageUpload& upload);

} // namespace vexlo::profiles
