// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/KeyboardName.h"

#include "device/KeyboardIds.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vexlo::device {

namespace {

// Longest serial kept in a name; a longer one is cut (names become folder names).
constexpr std::size_t kMaxSerialChars = 64;

bool IsBlank(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c <= ' '; });
}

std::string SafeForFileName(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '.' || c == '-' || c == '_';
        out += keep ? c : '_';
    }
    if (out.find_first_not_of('.') == std::string::npos)
        out.assign(out.size(), '_'); // never "." or ".."
    return out;
}

bool IsKeyboardModel(const HidInterfaceInfo& info)
{
    for (const UsbModelId model : { kModel5004, kModel5000 })
        if (info.vendorId == model.vendorId && info.productId == model.productId)
            return true;
    return false;
}

} // namespace

std::string MakeKeyboardName(uint16_t vendorId, uint16_t productId, const UsbPlace& place, bool serialShared)
{
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x-%04x", vendorId, productId);
    std::string name = ids;
    if (!IsBlank(place.serial) && !serialShared)
        return name + "-sn-" + SafeForFileName(std::string_view(place.serial).substr(0, kMaxSerialChars));
    if (!place.port.empty())
        return name + "-usb-" + SafeForFileName(place.port);
    return name;
}

std::string StableKeyboardName(HidBackend& backend, const std::string& path)
{
    std::vector<HidInterfaceInfo> interfaces;
    if (!backend.Enumerate(interfaces))
        return {};
    const auto self = std::find_if(interfaces.begin(), interfaces.end(),
        [&](const HidInterfaceInfo& info) { return info.path == path; });
    if (self == interfaces.end())
        return {};
    const UsbPlace place = backend.UsbPlaceOf(path);
    bool shared = false;
    if (!IsBlank(place.serial)) {
        for (const HidInterfaceInfo& other : interfaces) {
            if (other.path == path || !IsKeyboardModel(other))
                continue;
            const UsbPlace otherPlace = backend.UsbPlaceOf(other.path);
            // Interfaces of the same device share its port; only another device counts.
            if (otherPlace.port != place.port && otherPlace.serial == place.serial)
                shared = true;
        }
    }
    return MakeKeyboardName(self->vendorId, self->productId, place, shared);
}

} // namespace vexlo::device
