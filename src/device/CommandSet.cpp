// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/CommandSet.h"

#include "device/CommandProtocol.h"
#include "device/DeviceLink.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

namespace vexlo::device {

namespace {

bool IsProfile(int profile)
{
    return profile >= 0 && profile < kProfileCount;
}

uint8_t DataLength(std::size_t size)
{
    return static_cast<uint8_t>(std::min(size, kMaxDataLength));
}

} // namespace

CommandStatus CmdBegin(DeviceLink& link)
{
    if (!link.KeyboardConnected())
        return SendCommand(link, CMD_BEGIN, 0, 0);
    // The transaction keeps the keyboard until CmdEnd, so that no other thread or program
    // writes between its requests.
    DeviceLink::Hold hold(link, BuildRequest(CMD_BEGIN, 0, 0));
    if (hold.Status() != kCommandOk)
        return hold.Status();
    hold.KeepUntilTransactionEnd();
    return SendCommand(link, CMD_BEGIN, 0, 0);
}

CommandStatus CmdEnd(DeviceLink& link)
{
    const ReportFrame request = BuildRequest(CMD_END, 0, 0);
    // The keyboard needs a moment after the last write of a transaction before it is closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(kEndPauseMs));
    ReportFrame reply {};
    const CommandStatus result = ExchangeReport(link, request, reply);
    link.EndTransaction();
    return result == kCommandOk ? ReplyStatus(reply) : result;
}

CommandStatus CmdGetStatus(DeviceLink& link, std::span<uint8_t, kStatusBlockSize> statusBlock)
{
    ReportFrame reply {};
    const CommandStatus result = SendCommand(link, CMD_GET_STATUS, kStatusBlockSize, 0, {}, &reply);
    if (result == kCommandOk)
        std::copy_n(reply.begin() + kDataOffset, kStatusBlockSize, statusBlock.begin());
    return result;
}

CommandStatus CmdSetStatus(DeviceLink& link, std::span<const uint8_t, kStatusBlockSize> statusBlock)
{
    return SendCommand(link, CMD_SET_STATUS, kStatusBlockSize, 0, statusBlock);
}

CommandStatus CmdReadParams(DeviceLink& link, uint16_t address, std::span<uint8_t> out)
{
    const uint8_t length = DataLength(out.size());
    ReportFrame reply {};
    const CommandStatus result = SendCommand(link, CMD_READ_PARAMS, length, address, {}, &reply);
    if (result == kCommandOk)
        std::copy_n(reply.begin() + kDataOffset, length, out.begin());
    return result;
}

CommandStatus CmdWriteParams(DeviceLink& link, uint16_t address, std::span<const uint8_t> data)
{
    return SendCommand(link, CMD_WRITE_PARAMS, DataLength(data.size()), address, data);
}

CommandStatus CmdReadKeymap(DeviceLink& link, int profile, std::span<uint8_t, kKeymapBufferSize> out)
{
    if (!IsProfile(profile))
        return kCommandBadProfile;
    const uint32_t base = static_cast<uint32_t>(profile) * link.KeymapStride();
    return ChunkedRead(link, CMD_READ_KEYMAP, static_cast<uint16_t>(base), out.first(link.KeymapLength()));
}

CommandStatus CmdWriteKeymap(DeviceLink& link, int profile, std::span<const uint8_t, kKeymapBufferSize> block)
{
    if (!IsProfile(profile))
        return kCommandBadProfile;
    const uint32_t base = static_cast<uint32_t>(profile) * link.KeymapStride();
    return ChunkedWrite(
        link, CMD_WRITE_KEYMAP, static_cast<uint16_t>(base), block.first(link.KeymapLength()));
}

CommandStatus CmdReadMacros(DeviceLink& link, std::span<uint8_t> out)
{
    return ChunkedRead(link, CMD_READ_MACROS, 0, out);
}

CommandStatus CmdWriteMacros(DeviceLink& link, std::span<const uint8_t> area)
{
    return ChunkedWrite(link, CMD_WRITE_MACROS, 0, area);
}

CommandStatus CmdReadDefaultKeymap(DeviceLink& link, std::span<uint8_t, kKeymapBufferSize> out)
{
    return ChunkedRead(link, CMD_READ_DEFAULT_KEYMAP, 0, out.first(link.KeymapLength()));
}

CommandStatus CmdWriteKeyColours(DeviceLink& link, int profile, int keyIndex, std::span<const uint8_t> rgb)
{
    if (!IsProfile(profile))
        return kCommandBadProfile;
    if (keyIndex < 0)
        return kCommandWriteFailed;
    const uint32_t address = static_cast<uint32_t>(keyIndex) * kKeyColourBytesPerKey
        + static_cast<uint32_t>(profile) * kKeyColourPageSize;
    if (address > 0xFFFF)
        return kCommandWriteFailed;
    return SendCommand(
        link, CMD_WRITE_KEY_COLOURS, DataLength(rgb.size()), static_cast<uint16_t>(address), rgb);
}

namespace {

// One record inside a transaction the caller holds: 56 bytes asked, the first 42 kept.
CommandStatus ReadRecordInTransaction(
    DeviceLink& link, int profile, std::span<uint8_t, kLightingRecordSize> record)
{
    std::array<uint8_t, kReadParamsLength> params {};
    const CommandStatus read
        = CmdReadParams(link, static_cast<uint16_t>(profile * static_cast<int>(kLightingRecordSize)), params);
    if (read == kCommandOk) {
        std::copy_n(params.begin(), kLightingRecordSize, record.begin());
        link.Known().Note(KnownMemory::Area::Parameters, std::size_t(profile) * kLightingRecordSize, record);
    }
    return read;
}

} // namespace

CommandStatus ReadLightingRecords(
    DeviceLink& link, std::span<std::array<uint8_t, kLightingRecordSize>, kProfileCount> records)
{
    CommandStatus result = kCommandOk;
    CmdBegin(link);
    for (int p = 0; p < kProfileCount; ++p) {
        const CommandStatus read = ReadRecordInTransaction(link, p, records[static_cast<std::size_t>(p)]);
        if (read != kCommandOk && result == kCommandOk)
            result = read;
    }
    CmdEnd(link);
    return result;
}

CommandStatus ReadLightingRecord(
    DeviceLink& link, int profile, std::span<uint8_t, kLightingRecordSize> record)
{
    if (!IsProfile(profile))
        return kCommandBadProfile;
    CmdBegin(link);
    const CommandStatus read = ReadRecordInTransaction(link, profile, record);
    CmdEnd(link);
    return read;
}

int GetCurrentProfile(DeviceLink& link)
{
    const int cached = link.ActiveProfileCache();
    if (cached != -1)
        return cached;
    std::array<uint8_t, kStatusBlockSize> status {};
    if (CmdGetStatus(link, status) != kCommandOk)
        return -1;
    const int profile = status[kStatusActiveProfileOffset];
    // A keyboard that reports no valid profile leaves it unknown rather than caching an index
    // that every user of the cache would have to check again.
    if (!IsProfile(profile))
        return -1;
    link.SetActiveProfileCache(profile);
    return profile;
}

CommandStatus SetCurrentProfile(DeviceLink& link, int profile)
{
    if (profile < 0)
        return kCommandOk;
    if (profile >= kProfileCount)
        return kCommandBadProfile;
    std::array<uint8_t, kStatusBlockSize> status {};
    // Read, change and write back while no other program can change the block between.
    const DeviceLink::Hold hold(link, BuildRequest(CMD_GET_STATUS, kStatusBlockSize, 0));
    if (hold.Status() != kCommandOk)
        return hold.Status();
    const CommandStatus read = CmdGetStatus(link, status);
    if (read != kCommandOk)
        return read;
    status[kStatusActiveProfileOffset] = static_cast<uint8_t>(profile);
    const CommandStatus written = CmdSetStatus(link, status);
    link.SetActiveProfileCache(written == kCommandOk ? profile : -1);
    return written;
}

} // namespace vexlo::device
