// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sdk/ControllerData.h"
#include "sdk/SdkProtocol.h"

namespace vexlo::sdk {

// Bytes in, bytes out: the packets of the lighting SDK protocol, no I/O. Every decoder
// returns nullopt for a payload that is too short or whose counts do not fit it; bytes
// after a complete request are ignored.

struct PacketHeader {
    std::uint32_t deviceIndex = 0;
    std::uint32_t id = 0;
    std::uint32_t size = 0; // payload bytes

    bool operator==(const PacketHeader&) const = default;
};

// The header's 16 bytes; nullopt when the magic is not "ORGB".
std::optional<PacketHeader> DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes);
std::array<std::uint8_t, kHeaderSize> EncodeHeader(const PacketHeader& header);
// Header and payload as one packet.
std::vector<std::uint8_t> EncodePacket(
    std::uint32_t deviceIndex, std::uint32_t id, std::span<const std::uint8_t> payload);

// REQUEST_PROTOCOL_VERSION: the client's newest version.
std::optional<std::uint32_t> DecodeProtocolVersion(std::span<const std::uint8_t> payload);
// REQUEST_CONTROLLER_DATA: the version the answer is written in (0 for an empty payload).
std::optional<std::uint32_t> DecodeControllerDataRequest(std::span<const std::uint8_t> payload);
// SET_CLIENT_NAME: the text up to its terminating zero (or the whole payload).
std::string DecodeClientName(std::span<const std::uint8_t> payload);

// UPDATELEDS: the colours for the controller's LEDs from the first on.
std::optional<std::vector<Rgb>> DecodeUpdateLeds(std::span<const std::uint8_t> payload);
struct ZoneLeds {
    std::uint32_t zone = 0;
    std::vector<Rgb> colours;
};
// UPDATEZONELEDS: a zone index and colours for its LEDs.
std::optional<ZoneLeds> DecodeUpdateZoneLeds(std::span<const std::uint8_t> payload);
struct SingleLed {
    std::int32_t led = 0;
    Rgb colour;
};
// UPDATESINGLELED: an LED index and its colour.
std::optional<SingleLed> DecodeUpdateSingleLed(std::span<const std::uint8_t> payload);
struct ModeUpdate {
    std::int32_t modeIndex = 0;
    ModeData mode;
};
// UPDATEMODE and SAVEMODE: the mode index and the mode, written in protocol version.
std::optional<ModeUpdate> DecodeModeUpdate(std::span<const std::uint8_t> payload, std::uint32_t version);

// Answers: REQUEST_CONTROLLER_COUNT, REQUEST_PROTOCOL_VERSION and REQUEST_CONTROLLER_DATA
// (the description in protocol version, its leading size included), and the empty lists a
// server without profiles or plugins gives.
std::vector<std::uint8_t> EncodeUint32(std::uint32_t value);
std::vector<std::uint8_t> EncodeControllerData(
    const ControllerDescription& controller, std::uint32_t version);
std::vector<std::uint8_t> EncodeEmptyList();

// A mode in protocol version, as UPDATEMODE carries it (mode index first, size included);
// what clients send, used by tests and benchmarks.
std::vector<std::uint8_t> EncodeModeUpdate(
    std::int32_t modeIndex, const ModeData& mode, std::uint32_t version);
// UPDATELEDS with these colours (size included).
std::vector<std::uint8_t> EncodeUpdateLeds(std::span<const Rgb> colours);

} // namespace vexlo::sdk
