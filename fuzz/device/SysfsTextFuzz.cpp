// SPDX-License-Identifier: GPL-3.0-or-later
// Texts the hidraw backend reads from sysfs and /proc, which another program or a device's
// driver may fill: a uevent file, a HID device folder name, the /proc/locks list. Bytes 0..5
// give the device and inode whose lock holder is looked for; the rest is the text. Ids and
// numbers read are those the text gives, in their ranges.
#include "../FuzzCheck.h"
#include "device/hidraw/HidrawBackend.h"
#include "device/hidraw/LockHolder.h"

#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace vexlo::device::hidraw;

namespace {

using vexlo::fuzz::Check;

bool SameId(const HidId& a, const HidId& b)
{
    return a.bus == b.bus && a.vendorId == b.vendorId && a.productId == b.productId;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const dev_t device = makedev(data[0], data[1]);
    const ino_t inode = ino_t(data[2] | data[3] << 8 | data[4] << 16 | uint32_t(data[5]) << 24);
    const std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);

    // An id read from a uevent reads the same from the line the kernel would write for it.
    if (const auto id = ParseUeventHidId(text)) {
        char line[64];
        std::snprintf(line, sizeof line, "HID_ID=%04X:%08X:%08X\n", id->bus, id->vendorId, id->productId);
        const auto again = ParseUeventHidId(line);
        Check(again && SameId(*again, *id));
    }
    if (const auto id = ParseHidDeviceName(text)) {
        Check(text.size() >= 16);
        char name[64];
        std::snprintf(
            name, sizeof name, "%04X:%04X:%04X.0001", id->bus & 0xFFFF, id->vendorId, id->productId);
        const auto again = ParseHidDeviceName(name);
        Check(again && again->vendorId == id->vendorId && again->productId == id->productId);
    }
    const int interfaceNumber = ParseUeventInterfaceNumber(text);
    Check(interfaceNumber >= 0 && interfaceNumber <= 255);
    // A holder is a positive process number that the list names.
    if (const auto pid = FindFlockHolder(text, device, inode))
        Check(*pid > 0 && text.find(std::to_string(*pid)) != std::string_view::npos);
    return 0;
}
