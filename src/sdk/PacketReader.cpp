// SPDX-License-Identifier: GPL-3.0-or-later

#include "sdk/PacketReader.h"

#include <algorithm>

namespace vexlo::sdk {

PacketReader::Status PacketReader::Feed(std::span<const std::uint8_t> bytes, std::vector<Packet>& out)
{
    while (status_ == Status::Ok && !bytes.empty()) {
        if (!haveHeader_) {
            const std::size_t take = std::min(kHeaderSize - header_.size(), bytes.size());
            header_.insert(header_.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(take));
            bytes = bytes.subspan(take);
            if (header_.size() < kHeaderSize)
                break;
            const std::optional<PacketHeader> header
                = DecodeHeader(std::span<const std::uint8_t, kHeaderSize>(header_.data(), kHeaderSize));
            header_.clear();
            if (!header) {
                status_ = Status::BadMagic;
                break;
            }
            if (header->size > kMaxRequestPayload) {
                status_ = Status::Oversize;
                break;
            }
            current_.header = *header;
            current_.payload.clear();
            current_.payload.reserve(header->size);
            haveHeader_ = true;
        }
        const std::size_t take
            = std::min<std::size_t>(current_.header.size - current_.payload.size(), bytes.size());
        current_.payload.insert(current_.payload.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(take));
        bytes = bytes.subspan(take);
        if (current_.payload.size() == current_.header.size) {
            out.push_back(std::move(current_));
            current_ = Packet {};
            haveHeader_ = false;
        }
    }
    return status_;
}

} // namespace vexlo::sdk
