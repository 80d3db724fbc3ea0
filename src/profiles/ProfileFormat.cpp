// SPDX-License-Identifier: GPL-3.0-or-later

#include "profiles/ProfileFormat.h"

#include <algorithm>

#include "keys/Bytes.h"

namespace vexlo::profiles {

namespace {

constexpr std::size_t kDevBlockSizeField = 34;
constexpr std::size_t kDevBlockSpanField = 36;
constexpr std::size_t kDevBlockTableCount = 40;
constexpr std::size_t kDevBlockEntriesPerTable = 42;
constexpr std::size_t kDevBlockUsbIds = 48;

// Two (vendor, product) pairs the file format carries; no reader checks them.
constexpr uint16_t kDevBlockIds[4] = { 0x0C45, 0x5004, 0x1C4F, 0x000E };

} // namespace

uint16_t ReadU16(std::span<const uint8_t> bytes, std::size_t offset)
{
    return keys::bytes::LoadU16(bytes.subspan(offset, 2).data());
}

uint32_t ReadU32(std::span<const uint8_t> bytes, std::size_t offset)
{
    return keys::bytes::LoadU32(bytes.subspan(offset, 4).data());
}

void WriteU16(std::span<uint8_t> bytes, std::size_t offset, uint16_t value)
{
    keys::bytes::StoreU16(bytes.subspan(offset, 2).data(), value);
}

void WriteU32(std::span<uint8_t> bytes, std::size_t offset, uint32_t value)
{
    keys::bytes::StoreU32(bytes.subspan(offset, 4).data(), value);
}

uint8_t ComputeHeaderChecksum(std::span<const uint8_t, 31> headerBytes)
{
    uint8_t sum = 0;
    for (uint8_t b : headerBytes)
        sum = static_cast<uint8_t>(sum + b);
    return sum;
}

uint64_t ProfileFileSize(uint32_t macroCount, uint32_t poolSize)
{
    return kImageBlockSize + uint64_t { macroCount } * kMacroRecordBytes + poolSize;
}

bool BuildProfileHeader(std::span<uint8_t> block, uint16_t macroCount, uint32_t poolSize, uint8_t flag)
{
    const uint64_t total = ProfileFileSize(macroCount, poolSize);
    if (total > UINT32_MAX)
        return false;
    std::fill_n(block.begin(), kHeaderSize, uint8_t { 0 });
    WriteU16(block, kHdrMagic, kHeaderMagic);
    WriteU16(block, kHdrHeaderSize, static_cast<uint16_t>(kHeaderSize));
    WriteU16(block, kHdrVersionMajor, kHeaderVersionMajor);
    WriteU16(block, kHdrVersionMinor, kHeaderVersionMinor);
    WriteU32(block, kHdrTotalSize, static_cast<uint32_t>(total));
    WriteU16(block, kHdrEntryCount, static_cast<uint16_t>(kTotalEntries));
    WriteU16(block, kHdrMacroCount, macroCount);
    WriteU32(block, kHdrPoolSize, poolSize);
    block[kHdrFlag] = flag;
    block[kHdrChecksum] = ComputeHeaderChecksum(block.first<31>());
    return true;
}

bool ProfileHeaderValid(std::span<const uint8_t> header)
{
    if (header.size() < kHeaderSize)
        return false;
    const uint32_t total = ReadU32(header, kHdrTotalSize);
    const uint16_t macroCount = ReadU16(header, kHdrMacroCount);
    const uint32_t poolSize = ReadU32(header, kHdrPoolSize);
    return ReadU16(header, kHdrMagic) == kHeaderMagic && ReadU16(header, kHdrHeaderSize) == kHeaderSize
        && ReadU16(header, kHdrVersionMajor) == kHeaderVersionMajor
        && ReadU16(header, kHdrVersionMinor) == kHeaderVersionMinor && total >= kImageBlockSize
        && ReadU16(header, kHdrEntryCount) == kTotalEntries && macroCount <= kMaxFileMacros
        && header[kHdrFlag] <= kMaxHeaderFlag && total == ProfileFileSize(macroCount, poolSize)
        && header[kHdrChecksum] == ComputeHeaderChecksum(header.first<31>());
}

void WriteDeviceBlock(std::span<uint8_t> image)
{
    std::fill_n(image.begin() + kDeviceBlockOffset, kDeviceBlockSize, uint8_t { 0 });
    WriteU16(image, kDeviceBlockOffset, kDeviceBlockMagic);
    WriteU16(image, kDevBlockSizeField, static_cast<uint16_t>(kDeviceBlockSize));
    WriteU32(image, kDevBlockSpanField, kDeviceBlockSpan);
    WriteU16(image, kDevBlockTableCount, static_cast<uint16_t>(kKeyTableCount));
    WriteU16(image, kDevBlockEntriesPerTable, static_cast<uint16_t>(kEntriesPerTable));
    for (std::size_t i = 0; i < 4; ++i)
        WriteU16(image, kDevBlockUsbIds + 2 * i, kDevBlockIds[i]);
}

void ClearKeyTable(std::span<uint8_t> image, int table, bool withGKeyPresets)
{
    const auto tableBytes = image.subspan(EntryOffset(table, 0)).first<kKeyTableSize>();
    if (withGKeyPresets)
        keys::WriteKeyTable(keys::ClearedKeyTable(), tableBytes);
    else
        std::fill(tableBytes.begin(), tableBytes.end(), uint8_t { 0 });
}

void BuildEmptyImage(std::span<uint8_t> image)
{
    BuildProfileHeader(image, 0, 0);
    WriteDeviceBlock(image);
    ClearKeyTable(image, 0, true);
    for (int t = 1; t < kKeyTableCount; ++t)
        ClearKeyTable(image, t, false);
}

} // namespace vexlo::profiles
