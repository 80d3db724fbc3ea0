// SPDX-License-Identifier: GPL-3.0-or-later
// Command handling of the simulated keyboard: what the firmware does with one request.
#include "sim/SimKeyboard.h"

#include "device/CommandProtocol.h"
#include "device/Commands.h"

#include <algorithm>
#include <array>

namespace vexlo::sim {

namespace dev = vexlo::device;

namespace {

// Carries out one request report on the simulated keyboard's memory and queues the reply.
// HandleRequestLocked copies the report into a frame, picks at most one planned fault for it,
// checks the checksum and hands the command to ExecuteLocked, which reads or writes the memory
// areas and returns the status byte. The reply then goes through QueueLocked to the ports of the
// command interface's node. Neither method takes the keyboard's mutex, so the caller must already
// hold it.
bool InRange(std::size_t address, std::size_t length, std::size_t areaSize)
{
    return address <= areaSize && length <= areaSize - address;
}

} // namespace

void SimKeyboard::HandleRequestLocked(std::span<const uint8_t> report, const SimPort* origin)
{
    // Reports of other ids are not commands; the firmware does not answer them.
    if (report.size() <= dev::kDataOffset || report[dev::kReportIdOffset] != dev::kCommandReportId)
        return;
    // A short report is padded with zeros and a long one is cut, so the code below can index the
    // whole frame.
    dev::ReportFrame frame {};
    std::copy_n(report.begin(), std::min(report.size(), frame.size()), frame.begin());

    const Fault* fault = nullptr;
    Fault chosen {};
    for (Fault& rule : faults_) {
        if (rule.command >= 0 && rule.command != frame[dev::kCommandOffset])
            continue;
        // A matching rule uses up its skip even when an earlier rule has already been chosen. With
        // skip 2 and count 1, two matching requests pass and the third is hit.
        if (rule.skip > 0) {
            --rule.skip;
            continue;
        }
        // Only the first ready rule fires. Later ready rules keep their count for the next
        // requests, so planned faults run one after another.
        if (!fault && rule.count > 0) {
            --rule.count;
            // The rule is copied because the erase below may remove it from faults_ while its
            // kind, status and delay are still needed.
            chosen = rule;
            fault = &chosen;
        }
    }
    std::erase_if(faults_, [](const Fault& rule) { return rule.skip == 0 && rule.count <= 0; });

    const uint8_t command = frame[dev::kCommandOffset];
    const uint8_t length = frame[dev::kLengthOffset];
    // The address is stored low byte first: bytes 0x34, 0x12 give 0x1234.
    const uint16_t address
        = static_cast<uint16_t>(frame[dev::kAddressOffset] | (frame[dev::kAddressOffset + 1] << 8));

    dev::ReportFrame reply {};
    reply[dev::kReportIdOffset] = dev::kCommandReportId;
    reply[dev::kCommandOffset] = command;
    reply[dev::kLengthOffset] = length;
    reply[dev::kAddressOffset] = frame[dev::kAddressOffset];
    reply[dev::kAddressOffset + 1] = frame[dev::kAddressOffset + 1];

    uint8_t status = kStatusOk;
    const uint16_t checksum
        = static_cast<uint16_t>(frame[dev::kChecksumOffset] | (frame[dev::kChecksumOffset + 1] << 8));
    // A Status fault replaces execution, so the memory stays as it was. Drop and Delay faults
    // still run the command: a write can take effect although its reply is never queued.
    if (fault && fault->kind == FaultKind::Status) {
        status = fault->status;
    } else if (checksum != dev::ComputeChecksum(frame)) {
        status = kStatusInvalid;
    } else {
        const auto data = std::span<const uint8_t>(frame).subspan(dev::kDataOffset);
        status = ExecuteLocked(
            command, length, address, data, std::span<uint8_t>(reply).subspan(dev::kDataOffset));
    }
    reply[dev::kReplyStatusOffset] = status;
    // Stored last, so that it is computed over the finished reply.
    dev::StoreChecksum(reply);

    // The key press is queued before the reply and the release after it. When both interfaces
    // share one node, a reader of that node has to pick the reply out from between them.
    if (mediaKeysDuringReplies_)
        SendEventLocked(kMediaKeyUsage);
    if (!fault || fault->kind != FaultKind::Drop) {
        const int extraDelay = fault && fault->kind == FaultKind::Delay ? fault->delayMs : 0;
        QueueLocked(
            SimInterface::Command, std::vector<uint8_t>(reply.begin(), reply.end()), extraDelay, origin);
    }
    if (mediaKeysDuringReplies_)
        SendEventLocked(0); // the media key released
}

uint8_t SimKeyboard::ExecuteLocked(uint8_t command, uint8_t length, uint16_t address,
    std::span<const uint8_t> data, std::span<uint8_t> replyData)
{
    // Also bounds the copies below, which run on the data part of one frame.
    if (length > dev::kMaxDataLength)
        return kStatusRejected;

    const auto readFrom = [&](const std::vector<uint8_t>& area) {
        if (!InRange(address, length, area.size()))
            return kStatusRejected;
        std::copy_n(area.begin() + address, length, replyData.begin());
        return kStatusOk;
    };
    // A write outside a begin/end pair is still carried out; it is only counted.
    const auto writeTo = [&](std::vector<uint8_t>& area) {
        if (!InRange(address, length, area.size()))
            return kStatusRejected;
        std::copy_n(data.begin(), length, area.begin() + address);
        if (!inTransaction_)
            ++writesOutsideTransaction_;
        return kStatusOk;
    };

    switch (command) {
    case dev::CMD_BEGIN:
        inTransaction_ = true;
        return kStatusOk;
    case dev::CMD_END:
        inTransaction_ = false;
        return kStatusOk;
    case dev::CMD_GET_STATUS:
        return readFrom(status_);
    case dev::CMD_SET_STATUS: {
        if (!InRange(address, length, status_.size()))
            return kStatusRejected;
        // The request is merged into a copy of the block, so a rejected profile number leaves
        // status_ untouched even when the other bytes were acceptable.
        std::array<uint8_t, dev::kStatusBlockSize> block {};
        std::copy(status_.begin(), status_.end(), block.begin());
        std::copy_n(data.begin(), length, block.begin() + address);
        if (block[dev::kStatusActiveProfileOffset] >= dev::kProfileCount)
            return kStatusRejected;
        // Only the settings bytes are taken; version, capacity and mode list are the firmware's.
        std::copy_n(block.begin(), dev::kStatusFirmwareOffset, status_.begin());
        status_[dev::kStatusActiveProfileOffset] = block[dev::kStatusActiveProfileOffset];
        return kStatusOk;
    }
    case dev::CMD_READ_PARAMS:
        return readFrom(params_);
    case dev::CMD_WRITE_PARAMS:
        return writeTo(params_);
    case dev::CMD_READ_KEYMAP:
        return readFrom(keymaps_);
    case dev::CMD_WRITE_KEYMAP:
        return writeTo(keymaps_);
    case dev::CMD_READ_MACROS:
        return readFrom(macros_);
    case dev::CMD_WRITE_MACROS:
        return writeTo(macros_);
    case dev::CMD_READ_DEFAULT_KEYMAP:
        return readFrom(factoryKeymap_);
    case dev::CMD_WRITE_KEY_COLOURS:
        return writeTo(keyColours_);
    default:
        return kStatusInvalid;
    }
}

} // namespace vexlo::sim
