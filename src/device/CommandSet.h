// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/CommandStatus.h"
#include "device/Commands.h"

#include <array>
#include <cstdint>
#include <span>

namespace vexlo::device {

class DeviceLink;

// The keyboard's commands. Each blocks for its exchanges (see ExchangeReport) and returns
// 1 on success, 0 (no reply / no keyboard), -1 (write failed), -2 (another program kept the
// keyboard for the whole wait; nothing sent), -102 / -103 (status 0xFF / 0xFE) or -201 (bad
// profile). Commands that return data copy it only on success (a chunked read keeps the
// chunks read before a failure).

// Opens a memory transaction. Unless it returns -2, the calling thread keeps the keyboard
// (DeviceLink::AcquireInterface) until its CmdEnd, whatever the keyboard answered: every
// CmdBegin must be followed by CmdEnd on the same thread.
CommandStatus CmdBegin(DeviceLink& link);
// Closes it; waits 10 ms before sending, then lets the keyboard go.
CommandStatus CmdEnd(DeviceLink& link);

// Reads the 44-byte status block into statusBlock.
CommandStatus CmdGetStatus(DeviceLink& link, std::span<uint8_t, kStatusBlockSize> statusBlock);
// Writes the 44-byte status block.
CommandStatus CmdSetStatus(DeviceLink& link, std::span<const uint8_t, kStatusBlockSize> statusBlock);

// Reads min(out.size(), 56) bytes of the parameter area at address (the length byte is that
// count; the program reads 56 bytes per record at profile x 42).
CommandStatus CmdReadParams(DeviceLink& link, uint16_t address, std::span<uint8_t> out);
// Writes 1..56 bytes at address of the parameter area (longer data is cut at 56).
CommandStatus CmdWriteParams(DeviceLink& link, uint16_t address, std::span<const uint8_t> data);

// Reads the 42-byte lighting records of the three profiles (56 bytes asked at profile x 42)
// inside one memory transaction. A record whose read fails keeps its old bytes and the
// others are still read. Returns 1 when all three were read, else the first failure.
CommandStatus ReadLightingRecords(
    DeviceLink& link, std::span<std::array<uint8_t, kLightingRecordSize>, kProfileCount> records);

// Reads the 42-byte lighting record of profile 0..2 the same way, alone in its transaction
// (three exchanges). The record is copied only on success; a bad profile gives -201 unsent.
CommandStatus ReadLightingRecord(
    DeviceLink& link, int profile, std::span<uint8_t, kLightingRecordSize> record);

// Chunked read / write of the KeymapLength-byte key map of profile 0..2 at profile x
// KeymapStride; only the first KeymapLength bytes of the buffer are used. A profile outside
// 0..2 gives -201 and sends nothing.
CommandStatus CmdReadKeymap(DeviceLink& link, int profile, std::span<uint8_t, kKeymapBufferSize> out);
CommandStatus CmdWriteKeymap(
    DeviceLink& link, int profile, std::span<const uint8_t, kKeymapBufferSize> block);

// Chunked read / write of the first out.size() / area.size() bytes of the macro area.
CommandStatus CmdReadMacros(DeviceLink& link, std::span<uint8_t> out);
CommandStatus CmdWriteMacros(DeviceLink& link, std::span<const uint8_t> area);

// Chunked read of the KeymapLength-byte factory key map into the first bytes of out.
CommandStatus CmdReadDefaultKeymap(DeviceLink& link, std::span<uint8_t, kKeymapBufferSize> out);

// Writes red, green, blue per key from keyIndex on (3 bytes for one key, 54 for 18; at most
// 56) at keyIndex x 3 + 512 x profile of the key colour area. A negative key index or an
// address past 0xFFFF gives -1 without traffic.
CommandStatus CmdWriteKeyColours(DeviceLink& link, int profile, int keyIndex, std::span<const uint8_t> rgb);

// The keyboard's active profile 0..2: ActiveProfileCache when known, else status byte 10
// (then cached); -1 when the status block cannot be read or byte 10 is not 0..2.
int GetCurrentProfile(DeviceLink& link);
// Makes profile the active one: reads the status block (stops when that fails), sets byte 10
// and writes it back, keeping the keyboard from the read to the write. The cache becomes profile on success,
// -1 when the write fails. A negative profile does nothing and returns 1; a profile of 3 or more gives -201
// without traffic. Otherwise returns the result of the last command sent.
CommandStatus SetCurrentProfile(DeviceLink& link, int profile);

} // namespace vexlo::device
