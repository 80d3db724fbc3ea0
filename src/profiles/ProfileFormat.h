// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "keys/KeyEntry.h"
#include "macros/MacroRecord.h"

// Byte layout of a profile file and of the image block it starts with. Every number is
// little-endian and is read and written byte by byte at the offsets named here.
namespace vexlo::profiles {

inline constexpr std::size_t kHeaderSize = 32;
inline constexpr std::size_t kDeviceBlockOffset = 32;
inline constexpr std::size_t kDeviceBlockSize = 32;
inline constexpr std::size_t kKeyTablesOffset = 64;
inline constexpr int kKeyTableCount = 4;
inline constexpr int kEntriesPerTable = static_cast<int>(keys::kKeyTableEntries);
inline constexpr int kTotalEntries = kKeyTableCount * kEntriesPerTable; // 2048
inline constexpr std::size_t kEntrySize = keys::kKeyEntrySize;
inline constexpr std::size_t kKeyTableSize = keys::kKeyTableBytes;
inline constexpr std::size_t kImageBlockSize = kKeyTablesOffset + kKeyTableCount * kKeyTableSize; // 32832
inline constexpr std::size_t kMacroRecordBytes = macros::kMacroRecordSize;
inline constexpr int kMaxFileMacros = macros::MAX_MACROS;

// Header fields.
inline constexpr std::size_t kHdrMagic = 0;
inline constexpr std::size_t kHdrHeaderSize = 2;
inline constexpr std::size_t kHdrVersionMajor = 4;
inline constexpr std::size_t kHdrVersionMinor = 6;
inline constexpr std::size_t kHdrTotalSize = 8;
inline constexpr std::size_t kHdrEntryCount = 12;
inline constexpr std::size_t kHdrMacroCount = 14;
inline constexpr std::size_t kHdrPoolSize = 16;
inline constexpr std::size_t kHdrFlag = 30;
inline constexpr std::size_t kHdrChecksum = 31;

inline constexpr uint16_t kHeaderMagic = 0x4446;
inline constexpr uint16_t kHeaderVersionMajor = 3;
inline constexpr uint16_t kHeaderVersionMinor = 1;
inline constexpr uint8_t kMaxHeaderFlag = 1;

// Device block fields (offsets from the start of the file).
inline constexpr uint16_t kDeviceBlockMagic = 0x484B;
inline constexpr uint32_t kDeviceBlockSpan = kDeviceBlockSize + kKeyTableCount * kKeyTableSize; // 32800

// Entry fields (offsets inside one 16-byte entry).
inline constexpr std::size_t kEntryKind = 0;
inline constexpr std::size_t kEntryCode = 2;
inline constexpr std::size_t kEntryValue = 4;

// A text of a key entry is a program path or a text to type; longer ones are cut on load.
inline constexpr std::size_t kMaxKeyTextChars = 260;

// Entries of these kinds carry a text; inside a file their value is its pool offset.
constexpr bool CarriesText(uint16_t kind)
{
    return kind == keys::KIND_PROGRAM || kind == keys::KIND_TEXT;
}

// Little-endian fields of a byte block; the caller keeps offset + width within bytes.
uint16_t ReadU16(std::span<const uint8_t> bytes, std::size_t offset);
uint32_t ReadU32(std::span<const uint8_t> bytes, std::size_t offset);
void WriteU16(std::span<uint8_t> bytes, std::size_t offset, uint16_t value);
void WriteU32(std::span<uint8_t> bytes, std::size_t offset, uint32_t value);

// The 8-bit sum, wrapping at 256, of the first 31 header bytes (offsets 0 to 30).
uint8_t ComputeHeaderChecksum(std::span<const uint8_t, 31> headerBytes);

// Total file size T = 32832 + n x 32512 + S. 64-bit so that no header can overflow it.
uint64_t ProfileFileSize(uint32_t macroCount, uint32_t poolSize);

// Writes the 32-byte header at the start of block for n macros and an S-byte pool; the
// checksum is stored last. Returns false (nothing written) when T does not fit in 32 bits.
bool BuildProfileHeader(std::span<uint8_t> block, uint16_t macroCount, uint32_t poolSize, uint8_t flag = 0);

// True when the 32 header bytes pass every check a restore asks for (magic, sizes, at most
// 100 macros, flag 0 or 1, T consistent with n and S, checksum). The file size is not used.
bool ProfileHeaderValid(std::span<const uint8_t> header);

// Stores the constants of the device block (bytes 32 to 63) in an image block.
void WriteDeviceBlock(std::span<uint8_t> image);

// The global entry number of entry k of table t: its slot in the KeyPathTable.
constexpr int GlobalEntryNumber(int table, int key)
{
    return table * kEntriesPerTable + key;
}

// Offset of entry k of table t inside an image block, or of global entry g = 512 t + k.
constexpr std::size_t EntryOffset(int globalEntry)
{
    return kKeyTablesOffset + static_cast<std::size_t>(globalEntry) * kEntrySize;
}
constexpr std::size_t EntryOffset(int table, int key)
{
    return EntryOffset(GlobalEntryNumber(table, key));
}

// Sets table t of an image block to all zero and, when withGKeyPresets, gives its 18 G-key
// entries their preset codes (the cleared table of the key layer).
void ClearKeyTable(std::span<uint8_t> image, int table, bool withGKeyPresets);

// Fills an image block (32832 bytes) as an empty profile: header with n = 0, S = 0, flag 0,
// device block, table 0 cleared with its G-key presets, tables 1 to 3 all zero.
void BuildEmptyImage(std::span<uint8_t> image);

} // namespace vexlo::profiles
