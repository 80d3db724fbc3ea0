// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>

namespace vexlo::sdk {

// The lighting SDK's network protocol (OpenRGB SDK): every packet is a 16-byte header
// ("ORGB", device index, packet id, payload size; little-endian) and its payload.
inline constexpr std::size_t kHeaderSize = 16;
inline constexpr char kMagic[4] = { 'O', 'R', 'G', 'B' };
inline constexpr std::uint16_t kDefaultPort = 6742;
// The newest protocol version this server speaks; a client asking for more is answered this.
inline constexpr std::uint32_t kServerProtocolVersion = 5;
// Largest payload a client may send. The biggest request a client has reason to send, an
// UPDATEMODE or UPDATELEDS, is far below it; a header announcing more closes the connection
// before anything is allocated.
inline constexpr std::uint32_t kMaxRequestPayload = 64 * 1024;

enum PacketId : std::uint32_t {
    kRequestControllerCount = 0,
    kRequestControllerData = 1,
    kRequestProtocolVersion = 40,
    kSetClientName = 50,
    kDeviceListUpdated = 100,
    kRequestRescanDevices = 140,
    kRequestProfileList = 150,
    kRequestSaveProfile = 151,
    kRequestLoadProfile = 152,
    kRequestDeleteProfile = 153,
    kRequestPluginList = 200,
    kPluginSpecific = 201,
    kResizeZone = 1000,
    kClearSegments = 1001,
    kAddSegment = 1002,
    kUpdateLeds = 1050,
    kUpdateZoneLeds = 1051,
    kUpdateSingleLed = 1052,
    kSetCustomMode = 1100,
    kUpdateMode = 1101,
    kSaveMode = 1102,
};

// Protocol versions that added fields to the controller data.
inline constexpr std::uint32_t kVersionVendor = 1;
inline constexpr std::uint32_t kVersionBrightness = 3; // mode brightness range and value
inline constexpr std::uint32_t kVersionSegments = 4; // zone segments
inline constexpr std::uint32_t kVersionFlags = 5; // zone and controller flags, LED alternate names

inline constexpr std::int32_t kDeviceTypeKeyboard = 5;
inline constexpr std::int32_t kZoneTypeMatrix = 2;

// Mode flags (bits).
namespace ModeFlag {
inline constexpr std::uint32_t Speed = 1u << 0;
inline constexpr std::uint32_t DirectionLeftRight = 1u << 1;
inline constexpr std::uint32_t DirectionUpDown = 1u << 2;
inline constexpr std::uint32_t DirectionHorizontalVertical = 1u << 3;
inline constexpr std::uint32_t Brightness = 1u << 4;
inline constexpr std::uint32_t PerLedColour = 1u << 5;
inline constexpr std::uint32_t ModeSpecificColour = 1u << 6;
inline constexpr std::uint32_t RandomColour = 1u << 7;
inline constexpr std::uint32_t ManualSave = 1u << 8;
inline constexpr std::uint32_t AutomaticSave = 1u << 9;
}

// A mode's colour mode.
enum ColourMode : std::uint32_t {
    kColourNone = 0,
    kColourPerLed = 1,
    kColourModeSpecific = 2,
    kColourRandom = 3,
};

// A mode's direction.
enum Direction : std::uint32_t {
    kDirectionLeft = 0,
    kDirectionRight = 1,
    kDirectionUp = 2,
    kDirectionDown = 3,
    kDirectionHorizontal = 4,
    kDirectionVertical = 5,
};

// A matrix map cell without an LED.
inline constexpr std::uint32_t kNoLed = 0xFFFFFFFF;

} // namespace vexlo::sdk
