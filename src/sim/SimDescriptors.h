// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <span>

namespace vexlo::sim {

// Report descriptor of the keyboard's vendor interface: one application collection, usage
// page 0xFF1C usage 0x92, report id 4 with 63 data bytes in each direction (64-byte reports).
std::span<const uint8_t> CommandReportDescriptor();

// Report descriptor of the keyboard's consumer-control interface: usage page 0x000C usage
// 0x0001, report id 3 carrying one 16-bit usage (an array item, 0 = none).
std::span<const uint8_t> EventReportDescriptor();

} // namespace vexlo::sim
