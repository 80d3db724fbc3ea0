// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sdk/PacketReader.h"
#include "sdk/SdkCodec.h"

namespace vexlo::sdk {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool Contains(const Bytes& haystack, const std::string& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

std::uint32_t U32At(const Bytes& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16
        | std::uint32_t(bytes[at + 3]) << 24;
}

TEST(SdkCodecTest, HeaderIsMagicThenThreeLittleEndianWords)
{
    const auto header = EncodeHeader({ 2, kUpdateLeds, 0x0106 });
    const Bytes expected { 'O', 'R', 'G', 'B', 2, 0, 0, 0, 0x1A, 0x04, 0, 0, 0x06, 0x01, 0, 0 };
    EXPECT_EQ(Bytes(header.begin(), header.end()), expected);
    EXPECT_EQ(DecodeHeader(header), (PacketHeader { 2, kUpdateLeds, 0x0106 }));

    auto wrong = header;
    wrong[3] = 'C';
    EXPECT_FALSE(DecodeHeader(wrong));
}

TEST(SdkCodecTest, ReaderCutsPacketsOutOfAStreamSplitAnywhere)
{
    const Bytes stream = Concat(EncodePacket(0, kRequestProtocolVersion, EncodeUint32(5)),
        Concat(
            EncodePacket(0, kRequestControllerCount, {}), EncodePacket(0, kSetClientName, Bytes { 'a', 0 })));
    for (std::size_t piece :
        { std::size_t(1), std::size_t(3), std::size_t(16), std::size_t(17), stream.size() }) {
        PacketReader reader;
        std::vector<Packet> packets;
        for (std::size_t at = 0; at < stream.size(); at += piece)
            ASSERT_EQ(
                reader.Feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at)), packets),
                PacketReader::Status::Ok);
        ASSERT_EQ(packets.size(), 3u) << "pieces of " << piece;
        EXPECT_EQ(packets[0].header.id, kRequestProtocolVersion);
        EXPECT_EQ(packets[0].payload, EncodeUint32(5));
        EXPECT_EQ(packets[1].header.id, kRequestControllerCount);
        EXPECT_TRUE(packets[1].payload.empty());
        EXPECT_EQ(DecodeClientName(packets[2].payload), "a");
    }
}

TEST(SdkCodecTest, ReaderRefusesAnOversizeHeaderBeforeItsPayloadAndABadMagic)
{
    PacketReader oversize;
    std::vector<Packet> packets;
    const auto header = EncodeHeader({ 0, kUpdateLeds, kMaxRequestPayload + 1 });
    EXPECT_EQ(oversize.Feed(header, packets), PacketReader::Status::Oversize);
    // Once failed, the stream stays failed, whatever follows.
    EXPECT_EQ(
        oversize.Feed(EncodePacket(0, kRequestControllerCount, {}), packets), PacketReader::Status::Oversize);
    EXPECT_TRUE(packets.empty());

    PacketReader largest;
    EXPECT_EQ(largest.Feed(EncodeHeader({ 0, kUpdateLeds, kMaxRequestPayload }), packets),
        PacketReader::Status::Ok);

    PacketReader badMagic;
    const Bytes stream = Concat(EncodePacket(0, kRequestControllerCount, {}), Bytes(16, 'x'));
    EXPECT_EQ(badMagic.Feed(stream, packets), PacketReader::Status::BadMagic);
    EXPECT_EQ(packets.size(), 1u);
}

TEST(SdkCodecTest, DecodersRefuseEveryTruncationOfAValidRequest)
{
    const std::vector<Rgb> colours { { 1, 2, 3 }, { 4, 5, 6 } };
    ModeData mode;
    mode.name = "Wave";
    mode.colours = { { 9, 8, 7 } };
    Bytes zone = EncodeUpdateLeds(colours);
    zone.insert(zone.begin() + 4, { 0, 0, 0, 0 });
    struct Case {
        const char* what;
        Bytes payload;
        bool (*decodes)(std::span<const std::uint8_t>);
    };
    const Case cases[] = {
        { "UPDATELEDS", EncodeUpdateLeds(colours), [](auto p) { return DecodeUpdateLeds(p).has_value(); } },
        { "UPDATEZONELEDS", zone, [](auto p) { return DecodeUpdateZoneLeds(p).has_value(); } },
        { "UPDATESINGLELED", Bytes { 7, 0, 0, 0, 1, 2, 3, 0 },
            [](auto p) { return DecodeUpdateSingleLed(p).has_value(); } },
        { "UPDATEMODE v0", EncodeModeUpdate(1, mode, 0),
            [](auto p) { return DecodeModeUpdate(p, 0).has_value(); } },
        { "UPDATEMODE v5", EncodeModeUpdate(1, mode, 5),
            [](auto p) { return DecodeModeUpdate(p, 5).has_value(); } },
        { "PROTOCOL_VERSION", EncodeUint32(3), [](auto p) { return DecodeProtocolVersion(p).has_value(); } },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.decodes(c.payload)) << c.what;
        for (std::size_t length = 0; length < c.payload.size(); ++length)
            EXPECT_FALSE(c.decodes(std::span(c.payload).first(length))) << c.what << " cut to " << length;
    }
}

TEST(SdkCodecTest, AColourCountLargerThanThePacketIsRefused)
{
    Bytes payload = EncodeUpdateLeds(std::vector<Rgb>(2));
    payload[4] = 0xFF; // 65535 colours announced, two sent
    payload[5] = 0xFF;
    EXPECT_FALSE(DecodeUpdateLeds(payload));
}

TEST(SdkCodecTest, ModeUpdateCarriesBrightnessFromVersionThreeOn)
{
    ModeData mode;
    mode.name = "Breathing";
    mode.value = 5;
    mode.flags = 0x2D1;
    mode.speedMax = 5;
    mode.brightnessMax = 5;
    mode.coloursMin = mode.coloursMax = 1;
    mode.speed = 4;
    mode.brightness = 3;
    mode.direction = 1;
    mode.colourMode = 2;
    mode.colours = { { 0, 128, 255 } };
    for (std::uint32_t version : { 0u, 2u, 3u, 5u }) {
        const auto decoded = DecodeModeUpdate(EncodeModeUpdate(7, mode, version), version);
        ASSERT_TRUE(decoded) << version;
        EXPECT_EQ(decoded->modeIndex, 7);
        ModeData expected = mode;
        if (version < kVersionBrightness)
            expected.brightnessMax = expected.brightness = 0;
        EXPECT_EQ(decoded->mode, expected) << version;
    }
    // Brightness range and value are 12 bytes.
    EXPECT_EQ(EncodeModeUpdate(7, mode, 3).size(), EncodeModeUpdate(7, mode, 2).size() + 12);
}

TEST(SdkCodecTest, ControllerDataGrowsByVersionAndStartsWithItsSize)
{
    ControllerDescription c;
    c.type = kDeviceTypeKeyboard;
    c.name = "Board";
    c.vendor = "Maker";
    c.modes.push_back({ .name = "Static", .colours = { { 1, 2, 3 } } });
    c.zones.push_back({ .name = "Keys",
        .type = kZoneTypeMatrix,
        .ledsCount = 2,
        .matrixHeight = 1,
        .matrixWidth = 3,
        .matrix = { 0, kNoLed, 1 } });
    c.leds = { { "A", 0 }, { "B", 1 } };
    c.colours = { { 1, 1, 1 }, { 2, 2, 2 } };
    c.flags = 0x1234;

    std::vector<Bytes> encoded;
    for (std::uint32_t version = 0; version <= kServerProtocolVersion; ++version) {
        encoded.push_back(EncodeControllerData(c, version));
        EXPECT_EQ(U32At(encoded.back(), 0), encoded.back().size()) << version;
    }
    EXPECT_FALSE(Contains(encoded[0], "Maker"));
    EXPECT_TRUE(Contains(encoded[1], "Maker"));
    // vendor (2 + 6), mode brightness (12), zone segment count (2), LED names and flags (6).
    EXPECT_EQ(encoded[1].size(), encoded[0].size() + 8);
    EXPECT_EQ(encoded[3].size(), encoded[2].size() + 12);
    EXPECT_EQ(encoded[4].size(), encoded[3].size() + 2);
    EXPECT_EQ(encoded[5].size(), encoded[4].size() + 2 + 4 + 4);
    EXPECT_EQ(U32At(encoded[5], encoded[5].size() - 4), 0x1234u);
    // The matrix map: height, width, then the cells.
    const Bytes matrix { 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0 };
    EXPECT_TRUE(
        std::search(encoded[0].begin(), encoded[0].end(), matrix.begin(), matrix.end()) != encoded[0].end());
}

} // namespace
} // namespace vexlo::sdk
