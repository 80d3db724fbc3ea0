// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/ReportDescriptor.h"

#include <span>
#include <string>

namespace vexlo::device {

// Whether a collection is the command interface as this program speaks to it: the vendor
// collection 0xFF1C/0x92 whose input and output reports carry report id 4 and are 64 bytes
// long with it. Anything else is never written to, even on a keyboard with the right ids.
bool IsExpectedCommandCollection(const HidCollection& collection);

// How a collection presents itself, for messages: "ff1c:0092 (report id 4, input 64 bytes,
// output 64 bytes)"; ids and lengths that are absent are left out.
std::string DescribeCollection(const HidCollection& collection);

// "ff1c:0092": a collection's usage page and usage.
std::string DescribeUsage(uint16_t usagePage, uint16_t usage);

// What differs from the expected command interface, in words ("report id 5 instead of 4",
// "33-byte input reports instead of 64"); empty when the collection is as expected.
std::string CommandCollectionMismatch(const HidCollection& collection);

// A vendor-defined usage page (0xFF00..0xFFFF): where a command interface would sit.
inline bool IsVendorUsagePage(uint16_t usagePage)
{
    return usagePage >= 0xFF00;
}

} // namespace vexlo::device
