// SPDX-License-Identifier: GPL-3.0-or-later
// Keeping the simulated keyboard's memory in a file, so a demonstration survives restarts.
#include "sim/SimKeyboard.h"

#include "device/Commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace vexlo::sim {

namespace dev = vexlo::device;

namespace {

// "VXSIMEM1", vendor u16, product u16, then six areas (u32 length + bytes) in a fixed order:
// status, parameters, key maps, factory key map, macro area, key colours.
constexpr std::array<uint8_t, 8> kMagic { 'V', 'X', 'S', 'I', 'M', 'E', 'M', '1' };
// Turns the keyboard's memory into one flat image, low byte first, and back, and moves that image
// to and from a file. SaveState writes what SerializeState builds; LoadState collects the bytes
// and hands them to DeserializeState, which checks the whole image before it changes a member.
// Areas are told apart by position alone, so the writer's order and the reader's indexes must
// change together.
constexpr std::size_t kAreaCount = 6;
// 1 MiB, a bound on what LoadState gathers before it gives up on a file.
constexpr std::size_t kMaxStateFileSize = 1 << 20;

// Shifts fix the byte order whatever the host's is: 0x0108 is stored as 08 01.
void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

// A cursor over the image that copies nothing: the spans it gives out point into the caller's
// bytes, which must outlive them. A failed Take does not move the position.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes)
        : bytes_(bytes)
    {
    }
    bool Take(std::size_t n, std::span<const uint8_t>& out)
    {
        // at_ never passes the size, so this subtraction cannot wrap, whereas at_ + n could for a
        // huge n.
        if (n > bytes_.size() - at_)
            return false;
        out = bytes_.subspan(at_, n);
        at_ += n;
        return true;
    }
    bool U16(uint16_t& v)
    {
        std::span<const uint8_t> b;
        if (!Take(2, b))
            return false;
        v = static_cast<uint16_t>(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(uint32_t& v)
    {
        std::span<const uint8_t> b;
        if (!Take(4, b))
            return false;
        v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8)
            | (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

} // namespace

std::vector<uint8_t> SimKeyboard::SerializeState() const
{
    // Held for the whole copy, so the six areas belong to the same moment.
    std::lock_guard lock(mutex_);
    std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
    PutU16(out, vendorId_);
    PutU16(out, productId_);
    for (const std::vector<uint8_t>* area :
        { &status_, &params_, &keymaps_, &factoryKeymap_, &macros_, &keyColours_ }) {
        PutU32(out, static_cast<uint32_t>(area->size()));
        out.insert(out.end(), area->begin(), area->end());
    }
    return out;
}

bool SimKeyboard::DeserializeState(std::span<const uint8_t> bytes)
{
    Reader reader(bytes);
    std::span<const uint8_t> magic;
    uint16_t vendor = 0;
    uint16_t product = 0;
    // The order of the tests matters: the magic is compared only once Take has delivered all of
    // its bytes, and the ids are read in the order they were written.
    if (!reader.Take(kMagic.size(), magic) || !std::equal(magic.begin(), magic.end(), kMagic.begin())
        || !reader.U16(vendor) || !reader.U16(product) || vendor != vendorId_ || product != productId_)
        return false;

    std::array<std::span<const uint8_t>, kAreaCount> areas;
    for (std::span<const uint8_t>& area : areas) {
        uint32_t length = 0;
        // The length comes from the file; one that exceeds the bytes left is refused before memory
        // is allocated for it.
        if (!reader.U32(length) || !reader.Take(length, area))
            return false;
    }
    if (!reader.AtEnd())
        return false;

    const std::span<const uint8_t> status = areas[0];
    // The size is tested first, because this test and the macro size below index into the block.
    if (status.size() != dev::kStatusBlockSize
        || status[dev::kStatusActiveProfileOffset] >= dev::kProfileCount)
        return false;
    // The macro area is resizable, so its expected size follows from the image's own status block:
    // 128 units of 128 bytes make 16384.
    const std::size_t macroSize
        = static_cast<std::size_t>(status[dev::kStatusMacroCapacityOffset]) * dev::kMacroCapacityUnit;
    if (areas[1].size() != kParameterAreaSize
        || areas[2].size() != static_cast<std::size_t>(keymapStride_) * dev::kProfileCount
        || areas[3].size() != keymapLength_ || areas[4].size() != macroSize
        || areas[5].size() != dev::kKeyColourPageSize * dev::kProfileCount)
        return false;

    // Taken only now: the checks above touch just the argument, constants and const members.
    std::lock_guard lock(mutex_);
    // The firmware version belongs to the running firmware, not to the memory: it stays.
    const std::array<uint8_t, 2> firmware
        = { status_[dev::kStatusFirmwareOffset], status_[dev::kStatusFirmwareOffset + 1] };
    status_.assign(areas[0].begin(), areas[0].end());
    std::copy(firmware.begin(), firmware.end(), status_.begin() + dev::kStatusFirmwareOffset);
    params_.assign(areas[1].begin(), areas[1].end());
    keymaps_.assign(areas[2].begin(), areas[2].end());
    factoryKeymap_.assign(areas[3].begin(), areas[3].end());
    macros_.assign(areas[4].begin(), areas[4].end());
    keyColours_.assign(areas[5].begin(), areas[5].end());
    // An open transaction does not carry over to the loaded memory.
    inTransaction_ = false;
    return true;
}

bool SimKeyboard::SaveState(const std::string& path) const
{
    const std::vector<uint8_t> bytes = SerializeState();
    // Written beside the target and renamed over it, so a crash never leaves half a file.
    const std::string temporary = path + ".tmp";
    {
        // The enclosing block destroys the stream, so the file is closed before it is renamed.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            return false;
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Buffered data may fail only when it is really written, so the flush has to come before
        // the state is tested.
        file.flush();
        if (!file) {
            // Closed first, as some systems refuse to delete an open file.
            file.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool SimKeyboard::LoadState(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::vector<uint8_t> bytes;
    char buffer[4096];
    // A short last chunk makes read fail although gcount is above zero. A file of 5000 bytes gives
    // 4096, then 904 with the stream failed, then 0, which ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + file.gcount());
        // Tested after each chunk, so an oversized file is abandoned early instead of being read
        // whole.
        if (bytes.size() > kMaxStateFileSize)
            return false;
    }
    return DeserializeState(bytes);
}

} // namespace vexlo::sim
