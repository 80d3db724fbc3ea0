// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/CommandProtocol.h"

#include "device/DeviceLink.h"

#include <algorithm>
#include <mutex>

namespace vexlo::device {

uint16_t ComputeChecksum(std::span<const uint8_t, kReportSize> frame)
{
    uint32_t sum = 0;
    for (std::size_t i = kChecksumFirstByte; i < kReportSize; ++i)
        sum += frame[i];
    return static_cast<uint16_t>(sum & 0xFFFF);
}

void StoreChecksum(std::span<uint8_t, kReportSize> frame)
{
    const uint16_t sum = ComputeChecksum(frame);
    frame[kChecksumOffset] = static_cast<uint8_t>(sum & 0xFF);
    frame[kChecksumOffset + 1] = static_cast<uint8_t>(sum >> 8);
}

namespace {

void SetHeader(ReportFrame& frame, uint8_t command, uint8_t length, uint16_t address)
{
    frame[kReportIdOffset] = kCommandReportId;
    frame[kCommandOffset] = command;
    frame[kLengthOffset] = length;
    frame[kAddressOffset] = static_cast<uint8_t>(address & 0xFF);
    frame[kAddressOffset + 1] = static_cast<uint8_t>(address >> 8);
    frame[kReplyStatusOffset] = 0;
}

} // namespace

ReportFrame BuildRequest(uint8_t command, uint8_t length, uint16_t address, std::span<const uint8_t> data)
{
    ReportFrame frame {};
    SetHeader(frame, command, length, address);
    const std::size_t count = std::min(data.size(), kMaxDataLength);
    std::copy_n(data.begin(), count, frame.begin() + kDataOffset);
    StoreChecksum(frame);
    return frame;
}

CommandStatus ReplyStatus(std::span<const uint8_t> reply)
{
    if (reply.size() <= kReplyStatusOffset)
        return kCommandOk;
    switch (reply[kReplyStatusOffset]) {
    case kReplyStatusFF:
        return kCommandStatusFF;
    case kReplyStatusFE:
        return kCommandStatusFE;
    default:
        return kCommandOk;
    }
}

std::size_t ChunkCount(std::size_t length)
{
    return (length + kMaxDataLength - 1) / kMaxDataLength;
}

CommandStatus ExchangeReport(
    DeviceLink& link, std::span<const uint8_t> request, std::span<uint8_t> reply, std::size_t* bytesRead)
{
    if (bytesRead)
        *bytesRead = 0;
    if (!link.KeyboardConnected()) {
        link.NotifyExchange(request, {}, kCommandNoReply);
        return kCommandNoReply;
    }

    ReportFrame frame {};
    std::copy_n(request.begin(), std::min(request.size(), frame.size()), frame.begin());

    const DeviceLink::Hold hold(link, frame);
    if (hold.Status() != kCommandOk)
        return hold.Status();
    if (!link.GuardAllows(frame[kCommandOffset])) {
        link.NotifyExchange(frame, {}, kCommandWriteFailed);
        return kCommandWriteFailed;
    }
    // Even a write that gets no answer may have reached the keyboard.
    link.NoteRequest(frame[kCommandOffset]);
    CHidDevice& device = link.CommandDevice();
    CommandStatus result = kCommandNoReply;
    std::size_t got = 0;
    for (int attempt = 0; attempt < kExchangeAttempts; ++attempt) {
        // A reply that came after an earlier read gave up, or that answered another program
        // before this one took the keyboard, must not be taken for this one.
        device.DiscardPendingInput();
        if (!device.Write(frame, nullptr, kWriteTimeoutMs)) {
            result = kCommandWriteFailed;
            break;
        }
        if (device.Read(reply, &got, kReadTimeoutMs)) {
            result = kCommandOk;
            break;
        }
    }
    if (result != kCommandOk)
        got = 0;
    if (bytesRead)
        *bytesRead = got;
    link.NotifyExchange(frame, reply.first(got), result);
    return result;
}

CommandStatus SendCommand(DeviceLink& link, uint8_t command, uint8_t length, uint16_t address,
    std::span<const uint8_t> data, ReportFrame* reply)
{
    const ReportFrame request = BuildRequest(command, length, address, data);
    ReportFrame answer {};
    const CommandStatus result = ExchangeReport(link, request, answer);
    if (result != kCommandOk)
        return result;
    if (reply)
        *reply = answer;
    return ReplyStatus(answer);
}

namespace {

bool FitsAddressSpace(uint16_t base, std::size_t length)
{
    return base + length <= 0x10000u;
}

} // namespace

CommandStatus ChunkedRead(DeviceLink& link, uint8_t command, uint16_t base, std::span<uint8_t> destination)
{
    if (destination.empty())
        return kCommandOk;
    if (!FitsAddressSpace(base, destination.size()))
        return kCommandWriteFailed;
    ReportFrame request {};
    ReportFrame reply {};
    SetHeader(request, command, static_cast<uint8_t>(std::min(kMaxDataLength, destination.size())), base);
    StoreChecksum(request);
    if (!link.KeyboardConnected())
        return ExchangeReport(link, request, reply);
    // The whole block moves while no other thread or program talks to the keyboard.
    const DeviceLink::Hold hold(link, request);
    if (hold.Status() != kCommandOk)
        return hold.Status();
    for (std::size_t offset = 0; offset < destination.size(); offset += kMaxDataLength) {
        const std::size_t length = std::min(kMaxDataLength, destination.size() - offset);
        SetHeader(request, command, static_cast<uint8_t>(length), static_cast<uint16_t>(base + offset));
        StoreChecksum(request);
        reply.fill(0);
        CommandStatus result = ExchangeReport(link, request, reply);
        if (result == kCommandOk)
            result = ReplyStatus(reply);
        if (result != kCommandOk)
            return result;
        std::copy_n(
            reply.begin() + kDataOffset, length, destination.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    return kCommandOk;
}

CommandStatus ChunkedWrite(DeviceLink& link, uint8_t command, uint16_t base, std::span<const uint8_t> source)
{
    if (source.empty())
        return kCommandOk;
    if (!FitsAddressSpace(base, source.size()))
        return kCommandWriteFailed;
    ReportFrame request = BuildRequest(command, static_cast<uint8_t>(std::min(kMaxDataLength, source.size())),
        base, source.first(std::min(kMaxDataLength, source.size())));
    ReportFrame reply {};
    if (!link.KeyboardConnected())
        return ExchangeReport(link, request, reply);
    const DeviceLink::Hold hold(link, request);
    if (hold.Status() != kCommandOk)
        return hold.Status();
    for (std::size_t offset = 0; offset < source.size(); offset += kMaxDataLength) {
        const std::size_t length = std::min(kMaxDataLength, source.size() - offset);
        SetHeader(request, command, static_cast<uint8_t>(length), static_cast<uint16_t>(base + offset));
        // Bytes of the previous chunk past this length stay in place; the checksum covers them.
        std::copy_n(
            source.begin() + static_cast<std::ptrdiff_t>(offset), length, request.begin() + kDataOffset);
        StoreChecksum(request);
        CommandStatus result = ExchangeReport(link, request, reply);
        if (result == kCommandOk)
            result = ReplyStatus(reply);
        if (result != kCommandOk)
            return result;
    }
    return kCommandOk;
}

} // namespace vexlo::device
