// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>

namespace vexlo::device {

// Command codes (byte 3 of a request).
enum CommandCode : uint8_t {
    CMD_BEGIN = 1,
    CMD_END = 2,
    CMD_GET_STATUS = 3,
    CMD_SET_STATUS = 4,
    CMD_READ_PARAMS = 5,
    CMD_WRITE_PARAMS = 6,
    CMD_READ_KEYMAP = 7,
    CMD_WRITE_KEYMAP = 8,
    CMD_READ_MACROS = 9,
    CMD_WRITE_MACROS = 10,
    CMD_READ_DEFAULT_KEYMAP = 15,
    CMD_WRITE_KEY_COLOURS = 17,
};

// The commands that change the keyboard's memory.
inline constexpr bool IsWritingCommand(uint8_t command)
{
    return command == CMD_SET_STATUS || command == CMD_WRITE_PARAMS || command == CMD_WRITE_KEYMAP
        || command == CMD_WRITE_MACROS || command == CMD_WRITE_KEY_COLOURS;
}

// The 64-byte report frame, requests and replies alike.
inline constexpr std::size_t kReportSize = 64;
inline constexpr uint8_t kCommandReportId = 4;
inline constexpr std::size_t kReportIdOffset = 0;
inline constexpr std::size_t kChecksumOffset = 1; // u16 little-endian, requests
inline constexpr std::size_t kChecksumFirstByte = 3; // the checksum adds bytes 3..63
inline constexpr std::size_t kCommandOffset = 3;
inline constexpr std::size_t kLengthOffset = 4;
inline constexpr std::size_t kAddressOffset = 5; // u16 little-endian
inline constexpr std::size_t kReplyStatusOffset = 7; // in requests always 0
inline constexpr std::size_t kDataOffset = 8;
inline constexpr std::size_t kMaxDataLength = 56; // data bytes in one report (one chunk)

// Status byte values of a reply; any other value is success.
inline constexpr uint8_t kReplyStatusFF = 0xFF;
inline constexpr uint8_t kReplyStatusFE = 0xFE;

// Exchange timing.
inline constexpr int kWriteTimeoutMs = 1000;
inline constexpr int kReadTimeoutMs = 300;
inline constexpr int kExchangeAttempts = 4;
inline constexpr int kEndPauseMs = 10; // CMD_END waits this long before it is sent
// How long an exchange waits while another program or thread uses the keyboard.
inline constexpr int kInterfaceWaitMs = 5000;

// Keyboard memory.
inline constexpr int kProfileCount = 3;
inline constexpr std::size_t kStatusBlockSize = 44;
inline constexpr std::size_t kStatusFirmwareOffset = 8; // u16 little-endian
inline constexpr std::size_t kStatusActiveProfileOffset = 10;
inline constexpr std::size_t kStatusMacroCapacityOffset = 11; // in units of kMacroCapacityUnit
inline constexpr std::size_t kStatusModeListOffset = 12;
inline constexpr std::size_t kStatusModeListSize = 32;
inline constexpr std::size_t kMacroCapacityUnit = 128;
inline constexpr std::size_t kLightingRecordSize = 42; // profile p's record at p * 42
inline constexpr std::size_t kReadParamsLength = 56; // what the program asks per record
inline constexpr std::size_t kKeyColourPageSize = 512; // profile p's page at p * 512
inline constexpr std::size_t kKeyColourBytesPerKey = 3; // red, green, blue
inline constexpr std::size_t kKeymapBufferSize = 512; // holds the key map of any model
inline constexpr std::size_t kKeymapSlotSize = 3; // one DeviceKeyValue
inline constexpr std::size_t kMacroHeaderSize = 16;

// Event codes the keyboard sends on its consumer-control interface (first usage of a report).
inline constexpr uint16_t kEventLightingChanged = 0x0401;
inline constexpr uint16_t kEventProfileChanged = 0x0402;
inline constexpr uint16_t kEventTrayIconRestore = 0x1810;
inline constexpr uint16_t kEventTrayIconAlternative = 0x1811;

} // namespace vexlo::device
