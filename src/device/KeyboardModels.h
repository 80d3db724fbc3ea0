// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vexlo::device {

class CHidDevice;

// One supported keyboard model: its USB ids and the layout of its key-map area.
struct KeyboardModel {
    uint16_t vendorId;
    uint16_t productId;
    uint32_t keymapLength; // bytes of one profile's key map (KeymapLength)
    uint32_t keymapStride; // distance between two profiles' key maps (KeymapStride)
};

// The models, in the order they are tested.
std::span<const KeyboardModel> SupportedKeyboardModels();

// The model with these ids, or nullptr.
const KeyboardModel* FindKeyboardModel(uint16_t vendorId, uint16_t productId);

bool IsSupportedKeyboard(uint16_t vendorId, uint16_t productId);

// KeymapLength / KeymapStride of a model; unknown ids give the sizes used before any attach
// (378 / 378).
uint32_t KeymapLengthOf(uint16_t vendorId, uint16_t productId);
uint32_t KeymapStrideOf(uint16_t vendorId, uint16_t productId);
inline constexpr uint32_t kInitialKeymapLength = 378;
inline constexpr uint32_t kInitialKeymapStride = 378;

// Reads the hexadecimal number after `tag` ("vid_" or "pid_", found case-insensitively) in a
// device path; reading stops at the first non-hex character and keeps the low 16 bits.
// 0 when the path does not contain the tag.
uint16_t ParseIdFromPath(std::string_view path, std::string_view tag);

// True when the ids read from the path are those of a supported keyboard.
bool IsSupportedKeyboardPath(std::string_view path);

// True when a device opened at `path` is the collection usagePage/usage of a supported
// keyboard and its own ids are those the path names.
bool IsKeyboardCollection(
    const CHidDevice& device, std::string_view path, uint16_t usagePage, uint16_t usage);

// Top-level collections of the keyboard's two interfaces.
inline constexpr uint16_t kCommandUsagePage = 0xFF1C;
inline constexpr uint16_t kCommandUsage = 0x92;
inline constexpr uint16_t kEventUsagePage = 0x000C;
inline constexpr uint16_t kEventUsage = 0x0001;

} // namespace vexlo::device
