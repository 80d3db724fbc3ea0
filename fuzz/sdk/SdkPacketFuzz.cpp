// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the lighting SDK server's packet parsing: as a connection's byte
// stream cut into pieces (the first byte sets their size), each packet decoded by its id;
// and as the payload of every request the server decodes, in every protocol version.
#include "sdk/PacketReader.h"
#include "sdk/SdkCodec.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using namespace vexlo::sdk;

void DecodeAsEveryRequest(std::span<const std::uint8_t> payload)
{
    (void)DecodeProtocolVersion(payload);
    (void)DecodeControllerDataRequest(payload);
    (void)DecodeClientName(payload);
    (void)DecodeUpdateLeds(payload);
    (void)DecodeUpdateZoneLeds(payload);
    (void)DecodeUpdateSingleLed(payload);
    for (std::uint32_t version = 0; version <= kServerProtocolVersion; ++version)
        (void)DecodeModeUpdate(payload, version);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    DecodeAsEveryRequest(bytes);
    if (bytes.empty())
        return 0;

    // The stream, with a valid header in front so that random bytes reach the payloads.
    std::vector<std::uint8_t> stream
        = EncodePacket(0, bytes[0] % 2 ? kUpdateLeds : kUpdateMode, bytes.subspan(1));
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    const std::size_t piece = std::size_t(bytes[0]) + 1;
    PacketReader reader;
    std::vector<Packet> packets;
    for (std::size_t at = 0; at < stream.size() && reader.LastStatus() == PacketReader::Status::Ok;
         at += piece)
        reader.Feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at)), packets);
    for (const Packet& packet : packets)
        DecodeAsEveryRequest(packet.payload);
    return 0;
}
