// SPDX-License-Identifier: GPL-3.0-or-later

#include "sdk/SdkCodec.h"

#include <algorithm>
#include <limits>

namespace vexlo::sdk {

namespace {

constexpr std::size_t kColourBytes = 4; // red, green, blue, padding
constexpr std::size_t kDataSizeBytes = 4;

class Writer {
public:
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    void U16(std::uint16_t v)
    {
        U8(std::uint8_t(v));
        U8(std::uint8_t(v >> 8));
    }
    void U32(std::uint32_t v)
    {
        U16(std::uint16_t(v));
        U16(std::uint16_t(v >> 16));
    }
    void I32(std::int32_t v) { U32(std::uint32_t(v)); }
    // Length (terminating zero included) and the text with its zero; cut to what a length fits.
    void String(const std::string& text)
    {
        const std::size_t length
            = std::min<std::size_t>(text.size(), std::numeric_limits<std::uint16_t>::max() - 1);
        U16(std::uint16_t(length + 1));
        bytes_.insert(bytes_.end(), text.begin(), text.begin() + std::ptrdiff_t(length));
        U8(0);
    }
    void Colour(const Rgb& c)
    {
        U8(c.red);
        U8(c.green);
        U8(c.blue);
        U8(0);
    }
    // One field of a record, written by its type (ModeFields).
    void Field(const std::string& v) { String(v); }
    void Field(std::int32_t v) { I32(v); }
    void Field(std::uint32_t v) { U32(v); }
    void Field(const std::vector<Rgb>& v) { Colours(v); }
    void Colours(const std::vector<Rgb>& colours)
    {
        U16(std::uint16_t(colours.size()));
        for (const Rgb& c : colours)
            Colour(c);
    }
    // Writes the total size so far (itself included) into the four bytes at offset.
    void PatchSize(std::size_t offset)
    {
        const std::uint32_t size = std::uint32_t(bytes_.size() - offset);
        for (std::size_t i = 0; i < kDataSizeBytes; ++i)
            bytes_[offset + i] = std::uint8_t(size >> (8 * i));
    }
    std::size_t Size() const { return bytes_.size(); }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Reads fields in order; once a read runs past the end every later read fails too.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : bytes_(bytes)
    {
    }
    bool Ok() const { return ok_; }
    std::size_t Left() const { return ok_ ? bytes_.size() - at_ : 0; }

    std::uint8_t U8() { return Take(1) ? bytes_[at_ - 1] : 0; }
    std::uint16_t U16()
    {
        if (!Take(2))
            return 0;
        return std::uint16_t(bytes_[at_ - 2] | bytes_[at_ - 1] << 8);
    }
    std::uint32_t U32()
    {
        if (!Take(4))
            return 0;
        const std::uint8_t* p = &bytes_[at_ - 4];
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
            | std::uint32_t(p[3]) << 24;
    }
    std::int32_t I32() { return std::int32_t(U32()); }
    std::string String()
    {
        const std::uint16_t length = U16();
        if (!Take(length) || length == 0)
            return {};
        const char* text = reinterpret_cast<const char*>(&bytes_[at_ - length]);
        return std::string(text, std::find(text, text + length, '\0'));
    }
    Rgb Colour()
    {
        Rgb c;
        c.red = U8();
        c.green = U8();
        c.blue = U8();
        U8();
        return c;
    }
    // A count of colours and the colours; the count is checked against what is left before
    // anything is allocated.
    // One field of a record, read by its type (ModeFields).
    void Field(std::string& v) { v = String(); }
    void Field(std::int32_t& v) { v = I32(); }
    void Field(std::uint32_t& v) { v = U32(); }
    void Field(std::vector<Rgb>& v) { v = Colours(); }
    std::vector<Rgb> Colours()
    {
        const std::uint16_t count = U16();
        if (!ok_ || Left() < std::size_t(count) * kColourBytes) {
            ok_ = false;
            return {};
        }
        std::vector<Rgb> colours(count);
        for (Rgb& c : colours)
            c = Colour();
        return colours;
    }

private:
    bool Take(std::size_t n)
    {
        if (!ok_ || bytes_.size() - at_ < n) {
            ok_ = false;
            return false;
        }
        at_ += n;
        return true;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

template <typename T> std::optional<T> IfRead(const Reader& reader, T value)
{
    if (!reader.Ok())
        return std::nullopt;
    return value;
}

// A mode's fields in the order the wire carries them, for either direction: with a Writer
// they are written from a const mode, with a Reader read into a mode. The brightness fields
// exist from protocol kVersionBrightness on.
template <typename Io, typename Mode> void ModeFields(Io& io, Mode& mode, std::uint32_t version)
{
    io.Field(mode.name);
    io.Field(mode.value);
    io.Field(mode.flags);
    io.Field(mode.speedMin);
    io.Field(mode.speedMax);
    if (version >= kVersionBrightness) {
        io.Field(mode.brightnessMin);
        io.Field(mode.brightnessMax);
    }
    io.Field(mode.coloursMin);
    io.Field(mode.coloursMax);
    io.Field(mode.speed);
    if (version >= kVersionBrightness)
        io.Field(mode.brightness);
    io.Field(mode.direction);
    io.Field(mode.colourMode);
    io.Field(mode.colours);
}

void WriteMode(Writer& w, const ModeData& mode, std::uint32_t version)
{
    ModeFields(w, mode, version);
}

ModeData ReadMode(Reader& r, std::uint32_t version)
{
    ModeData mode;
    ModeFields(r, mode, version);
    return mode;
}

void WriteZone(Writer& w, const ZoneData& zone, std::uint32_t version)
{
    w.String(zone.name);
    w.I32(zone.type);
    w.U32(zone.ledsMin);
    w.U32(zone.ledsMax);
    w.U32(zone.ledsCount);
    if (zone.matrixHeight == 0 || zone.matrixWidth == 0) {
        w.U16(0);
    } else {
        w.U16(std::uint16_t(2 * sizeof(std::uint32_t) + zone.matrix.size() * sizeof(std::uint32_t)));
        w.U32(zone.matrixHeight);
        w.U32(zone.matrixWidth);
        for (std::uint32_t cell : zone.matrix)
            w.U32(cell);
    }
    if (version >= kVersionSegments)
        w.U16(0); // no segments
    if (version >= kVersionFlags)
        w.U32(zone.flags);
}

} // namespace

std::optional<PacketHeader> DecodeHeader(std::span<const std::uint8_t, kHeaderSize> bytes)
{
    if (!std::equal(std::begin(kMagic), std::end(kMagic), bytes.begin()))
        return std::nullopt;
    Reader r(bytes.subspan(sizeof kMagic));
    PacketHeader header;
    header.deviceIndex = r.U32();
    header.id = r.U32();
    header.size = r.U32();
    return header;
}

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const PacketHeader& header)
{
    Writer w;
    for (char c : kMagic)
        w.U8(std::uint8_t(c));
    w.U32(header.deviceIndex);
    w.U32(header.id);
    w.U32(header.size);
    const std::vector<std::uint8_t> bytes = w.Take();
    std::array<std::uint8_t, kHeaderSize> out {};
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

std::vector<std::uint8_t> EncodePacket(
    std::uint32_t deviceIndex, std::uint32_t id, std::span<const std::uint8_t> payload)
{
    const auto header = EncodeHeader({ deviceIndex, id, std::uint32_t(payload.size()) });
    std::vector<std::uint8_t> packet(kHeaderSize + payload.size());
    std::copy(header.begin(), header.end(), packet.begin());
    std::copy(payload.begin(), payload.end(), packet.begin() + std::ptrdiff_t(kHeaderSize));
    return packet;
}

std::optional<std::uint32_t> DecodeProtocolVersion(std::span<const std::uint8_t> payload)
{
    Reader r(payload);
    const std::uint32_t version = r.U32();
    return IfRead(r, version);
}

std::optional<std::uint32_t> DecodeControllerDataRequest(std::span<const std::uint8_t> payload)
{
    if (payload.empty())
        return 0u;
    return DecodeProtocolVersion(payload);
}

std::string DecodeClientName(std::span<const std::uint8_t> payload)
{
    const char* text = reinterpret_cast<const char*>(payload.data());
    return std::string(text, std::find(text, text + payload.size(), '\0'));
}

std::optional<std::vector<Rgb>> DecodeUpdateLeds(std::span<const std::uint8_t> payload)
{
    Reader r(payload);
    r.U32(); // data size
    std::vector<Rgb> colours = r.Colours();
    return IfRead(r, std::move(colours));
}

std::optional<ZoneLeds> DecodeUpdateZoneLeds(std::span<const std::uint8_t> payload)
{
    Reader r(payload);
    r.U32(); // data size
    ZoneLeds zone;
    zone.zone = r.U32();
    zone.colours = r.Colours();
    return IfRead(r, std::move(zone));
}

std::optional<SingleLed> DecodeUpdateSingleLed(std::span<const std::uint8_t> payload)
{
    Reader r(payload);
    SingleLed led;
    led.led = r.I32();
    led.colour = r.Colour();
    return IfRead(r, led);
}

std::optional<ModeUpdate> DecodeModeUpdate(std::span<const std::uint8_t> payload, std::uint32_t version)
{
    Reader r(payload);
    r.U32(); // data size
    ModeUpdate update;
    update.modeIndex = r.I32();
    update.mode = ReadMode(r, version);
    return IfRead(r, std::move(update));
}

std::vector<std::uint8_t> EncodeUint32(std::uint32_t value)
{
    Writer w;
    w.U32(value);
    return w.Take();
}

std::vector<std::uint8_t> EncodeControllerData(const ControllerDescription& controller, std::uint32_t version)
{
    Writer w;
    w.U32(0); // data size, patched below
    w.I32(controller.type);
    w.String(controller.name);
    if (version >= kVersionVendor)
        w.String(controller.vendor);
    w.String(controller.description);
    w.String(controller.version);
    w.String(controller.serial);
    w.String(controller.location);
    w.U16(std::uint16_t(controller.modes.size()));
    w.I32(controller.activeMode);
    for (const ModeData& mode : controller.modes)
        WriteMode(w, mode, version);
    w.U16(std::uint16_t(controller.zones.size()));
    for (const ZoneData& zone : controller.zones)
        WriteZone(w, zone, version);
    w.U16(std::uint16_t(controller.leds.size()));
    for (const LedData& led : controller.leds) {
        w.String(led.name);
        w.U32(led.value);
    }
    w.Colours(controller.colours);
    if (version >= kVersionFlags) {
        w.U16(0); // no alternate LED names
        w.U32(controller.flags);
    }
    w.PatchSize(0);
    return w.Take();
}

std::vector<std::uint8_t> EncodeEmptyList()
{
    Writer w;
    w.U32(0);
    w.U16(0);
    w.PatchSize(0);
    return w.Take();
}

std::vector<std::uint8_t> EncodeModeUpdate(
    std::int32_t modeIndex, const ModeData& mode, std::uint32_t version)
{
    Writer w;
    w.U32(0);
    w.I32(modeIndex);
    WriteMode(w, mode, version);
    w.PatchSize(0);
    return w.Take();
}

std::vector<std::uint8_t> EncodeUpdateLeds(std::span<const Rgb> colours)
{
    Writer w;
    w.U32(0);
    w.Colours(std::vector<Rgb>(colours.begin(), colours.end()));
    w.PatchSize(0);
    return w.Take();
}

} // namespace vexlo::sdk
