// SPDX-License-Identifier: GPL-3.0-or-later

#include "sim/SimDescriptors.h"

#include <array>

namespace vexlo::sim {

namespace {

// clang-format off
constexpr std::array<uint8_t, 27> kCommandDescriptor{
    0x06, 0x1C, 0xFF,       // Usage Page (0xFF1C)
    0x09, 0x92,             // Usage (0x92)
    0xA1, 0x01,             // Collection (Application)
    0x85, 0x04,             //   Report ID (4)
    0x09, 0x01,             //   Usage (1)
    0x15, 0x00,             //   Logical Minimum (0)
    0x26, 0xFF, 0x00,       //   Logical Maximum (255)
    0x75, 0x08,             //   Report Size (8)
    0x95, 0x3F,             //   Report Count (63)
    0x81, 0x02,             //   Input (Data, Variable, Absolute)
    0x09, 0x01,             //   Usage (1)
    0x91, 0x02,             //   Output (Data, Variable, Absolute); same size and count
    0xC0,                   // End Collection
};

constexpr std::array<uint8_t, 25> kEventDescriptor{
    0x05, 0x0C,             // Usage Page (Consumer)
    0x09, 0x01,             // Usage (Consumer Control)
    0xA1, 0x01,             // Collection (Application)
    0x85, 0x03,             //   Report ID (3)
    0x15, 0x00,             //   Logical Minimum (0)
    0x26, 0xFF, 0x7F,       //   Logical Maximum (0x7FFF)
    0x19, 0x00,             //   Usage Minimum (0)
    0x2A, 0xFF, 0x7F,       //   Usage Maximum (0x7FFF)
    0x75, 0x10,             //   Report Size (16)
    0x95, 0x01,             //   Report Count (1)
    0x81, 0x00,             //   Input (Data, Array, Absolute)
    0xC0,                   // End Collection
};
// clang-format on

} // namespace

std::span<const uint8_t> CommandReportDescriptor()
{
    return kCommandDescriptor;
}

std::span<const uint8_t> EventReportDescriptor()
{
    return kEventDescriptor;
}

std::vector<uint8_t> UnexpectedCommandDescriptor(UnexpectedInterface kind)
{
    constexpr std::size_t kReportIdValue = 8; // the byte after Report ID (0x85)
    constexpr std::size_t kReportCountValue = 19; // the byte after Report Count (0x95)
    if (kind == UnexpectedInterface::NoVendorCollection)
        return { kEventDescriptor.begin(), kEventDescriptor.end() };
    std::vector<uint8_t> bytes(kCommandDescriptor.begin(), kCommandDescriptor.end());
    if (kind == UnexpectedInterface::ReportId)
        bytes[kReportIdValue] = 5;
    else
        bytes[kReportCountValue] = 32;
    return bytes;
}

std::optional<UnexpectedInterface> ParseUnexpectedInterface(std::string_view name)
{
    if (name == "report-id")
        return UnexpectedInterface::ReportId;
    if (name == "report-length")
        return UnexpectedInterface::ReportLength;
    if (name == "no-vendor")
        return UnexpectedInterface::NoVendorCollection;
    return std::nullopt;
}

} // namespace vexlo::sim
