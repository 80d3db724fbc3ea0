// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

namespace vexlo::device {

// USB vendor and product id of one keyboard model.
struct UsbModelId {
    uint16_t vendorId;
    uint16_t productId;
};

// The two supported models, named by their product id as the command-line options name them.
inline constexpr UsbModelId kModel5004 { 0x0C45, 0x5004 };
inline constexpr UsbModelId kModel5000 { 0x320F, 0x5000 };

} // namespace vexlo::device
