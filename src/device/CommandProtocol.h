// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/CommandStatus.h"
#include "device/Commands.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vexlo::device {

class DeviceLink;

using ReportFrame = std::array<uint8_t, kReportSize>;

// Sum of bytes 3..63 of a frame, modulo 65536.
uint16_t ComputeChecksum(std::span<const uint8_t, kReportSize> frame);
// Stores ComputeChecksum in bytes 1 (low) and 2 (high). Call it last.
void StoreChecksum(std::span<uint8_t, kReportSize> frame);

// A request with report id 4, the command, length byte, address and data (at most 56 bytes;
// more are cut), every other byte 0, checksum stored.
ReportFrame BuildRequest(
    uint8_t command, uint8_t length, uint16_t address, std::span<const uint8_t> data = {});

// Maps a reply's status byte: 0xFF -> -102, 0xFE -> -103, anything else 1.
CommandStatus ReplyStatus(std::span<const uint8_t> reply);

// Number of exchanges a chunked transfer of `length` bytes takes (ceil(length / 56)).
std::size_t ChunkCount(std::size_t length);

// Sends one request and reads one reply on link.CommandDevice(), holding the interface
// (DeviceLink::AcquireInterface) from the write until the read has ended and discarding stale
// input before each write. The request is padded with zeros or cut to 64 bytes. Up to four
// attempts of one 1000 ms write and one 300 ms read, after a wait of up to 5 s while another
// program or thread uses the keyboard. Returns 1 (reply read; status byte not interpreted),
// 0 (no reply, or KeyboardConnected clear: nothing sent), -1 (write failed; no retry) or -2
// (the wait gave up: nothing sent). *bytesRead (optional) gets the reply length, 0 on
// failure. Blocks.
CommandStatus ExchangeReport(DeviceLink& link, std::span<const uint8_t> request, std::span<uint8_t> reply,
    std::size_t* bytesRead = nullptr);

// Builds a one-report request, exchanges it and maps the status. On 1 the reply is in
// *reply (optional). Returns the ExchangeReport result when it is not 1, else ReplyStatus.
CommandStatus SendCommand(DeviceLink& link, uint8_t command, uint8_t length, uint16_t address,
    std::span<const uint8_t> data = {}, ReportFrame* reply = nullptr);

// Moves a block in 56-byte chunks at addresses base, base + 56, ..., keeping the interface
// for the whole transfer. The first result other than 1 ends the transfer and is returned
// (-102/-103 for an error status); chunks already moved stay moved. An empty block succeeds without traffic.
// A block that would run past address 0xFFFF gives -1 without traffic.
CommandStatus ChunkedRead(DeviceLink& link, uint8_t command, uint16_t base, std::span<uint8_t> destination);
CommandStatus ChunkedWrite(DeviceLink& link, uint8_t command, uint16_t base, std::span<const uint8_t> source);

} // namespace vexlo::device
