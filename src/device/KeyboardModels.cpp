// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/KeyboardModels.h"

#include "device/HidDevice.h"
#include "device/KeyboardIds.h"

#include <array>
#include <cctype>

namespace vexlo::device {

namespace {

// Looks up supported keyboards in a fixed table by vendor and product id, and reads those ids from
// the text of a device path. A path can thus be filtered before it is opened, and
// IsKeyboardCollection afterwards compares the ids the opened device reports with those in its
// path. Unknown ids give null, false or an initial default, not an error.
constexpr std::array<KeyboardModel, 2> kModels { {
    { kModel5004.vendorId, kModel5004.productId, 378, 378 },
    { kModel5000.vendorId, kModel5000.productId, 384, 512 },
} };

// Returns -1 for other characters, which ParseIdFromPath takes as the end of the number; 'c' gives
// 2 + 10 = 12.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter because std::tolower is undefined for negative char values other than
        // EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

std::span<const KeyboardModel> SupportedKeyboardModels()
{
    return kModels;
}

const KeyboardModel* FindKeyboardModel(uint16_t vendorId, uint16_t productId)
{
    for (const KeyboardModel& model : kModels) {
        // Both ids must match. The returned pointer refers to the static table, so it stays valid
        // and must not be freed.
        if (model.vendorId == vendorId && model.productId == productId)
            return &model;
    }
    return nullptr;
}

bool IsSupportedKeyboard(uint16_t vendorId, uint16_t productId)
{
    return FindKeyboardModel(vendorId, productId) != nullptr;
}

uint32_t KeymapLengthOf(uint16_t vendorId, uint16_t productId)
{
    const KeyboardModel* model = FindKeyboardModel(vendorId, productId);
    // An unknown model gets the initial length, so callers cannot tell from the result that the
    // lookup failed.
    return model ? model->keymapLength : kInitialKeymapLength;
}

uint32_t KeymapStrideOf(uint16_t vendorId, uint16_t productId)
{
    const KeyboardModel* model = FindKeyboardModel(vendorId, productId);
    return model ? model->keymapStride : kInitialKeymapStride;
}

uint16_t ParseIdFromPath(std::string_view path, std::string_view tag)
{
    if (tag.empty() || path.size() < tag.size())
        return 0;
    // Only the first occurrence of the tag counts, even when no hex digit follows it; the result
    // is then 0.
    for (std::size_t at = 0; at + tag.size() <= path.size(); ++at) {
        if (!EqualsIgnoreCase(path.substr(at, tag.size()), tag))
            continue;
        uint32_t value = 0;
        for (std::size_t i = at + tag.size(); i < path.size(); ++i) {
            const int digit = HexDigit(path[i]);
            if (digit < 0)
                break;
            // For "vid_0c45&pid_5004" and the tag "vid_" the value grows 0, 0xC, 0xC4, 0xC45 and
            // stops at '&'. Of a longer number only the last four digits survive.
            value = (value << 4) | static_cast<uint32_t>(digit);
        }
        return static_cast<uint16_t>(value & 0xFFFF);
    }
    return 0;
}

bool IsSupportedKeyboardPath(std::string_view path)
{
    // A missing tag gives 0, which is no id in the table, so such a path is refused.
    return IsSupportedKeyboard(ParseIdFromPath(path, "vid_"), ParseIdFromPath(path, "pid_"));
}

bool IsKeyboardCollection(const CHidDevice& device, std::string_view path, uint16_t usagePage, uint16_t usage)
{
    const HidAttributes attributes = device.Attributes();
    const HidCaps caps = device.Capabilities();
    // Both sides must agree before the table is asked, so a device that reports other ids than its
    // path is rejected.
    return attributes.VendorID == ParseIdFromPath(path, "vid_")
        && attributes.ProductID == ParseIdFromPath(path, "pid_")
        && IsSupportedKeyboard(attributes.VendorID, attributes.ProductID) && caps.UsagePage == usagePage
        && caps.Usage == usage;
}

} // namespace vexlo::device
