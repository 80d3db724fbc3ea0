// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vexlo::sim {

// Report descriptor of the keyboard's vendor interface: one application collection, usage
// page 0xFF1C usage 0x92, report id 4 with 63 data bytes in each direction (64-byte reports).
std::span<const uint8_t> CommandReportDescriptor();

// Report descriptor of the keyboard's consumer-control interface: usage page 0x000C usage
// 0x0001, report id 3 carrying one 16-bit usage (an array item, 0 = none).
std::span<const uint8_t> EventReportDescriptor();

// A command interface that does not look as the program expects, as a keyboard with the
// right ids but another firmware might present it: the report id (5 instead of 4), the
// report length (33 bytes instead of 64), or no vendor collection at all (a second
// consumer-control collection in its place).
enum class UnexpectedInterface : uint8_t { ReportId, ReportLength, NoVendorCollection };
std::vector<uint8_t> UnexpectedCommandDescriptor(UnexpectedInterface kind);
// "report-id", "report-length", "no-vendor" as the simulator's option names them.
std::optional<UnexpectedInterface> ParseUnexpectedInterface(std::string_view name);

} // namespace vexlo::sim
