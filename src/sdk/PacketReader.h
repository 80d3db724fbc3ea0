// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sdk/SdkCodec.h"

namespace vexlo::sdk {

struct Packet {
    PacketHeader header;
    std::vector<std::uint8_t> payload;
};

// Cuts the byte stream of one connection into packets. A header's magic and size are
// checked as soon as its 16 bytes are in, before its payload is stored, so a header that
// announces more than kMaxRequestPayload costs nothing. After a failure the stream stays
// failed.
class PacketReader {
public:
    enum class Status { Ok, BadMagic, Oversize };

    // Takes the next bytes of the stream and appends every packet they complete to out.
    // Returns Ok, or why the stream cannot be read on (the packets before it are in out).
    Status Feed(std::span<const std::uint8_t> bytes, std::vector<Packet>& out);
    Status LastStatus() const { return status_; }

private:
    Status status_ = Status::Ok;
    std::vector<std::uint8_t> header_;
    bool haveHeader_ = false;
    Packet current_;
};

} // namespace vexlo::sdk
