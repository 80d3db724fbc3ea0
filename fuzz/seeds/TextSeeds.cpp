// SPDX-License-Identifier: GPL-3.0-or-later

#include "SeedWriter.h"

#include "sdk/SdkCodec.h"
#include "sdk/SdkProtocol.h"
#include "session/FocusReport.h"
#include "settings/IniFile.h"

#include <set>

namespace vexlo::fuzz {

namespace {

namespace fs = std::filesystem;

std::span<const uint8_t> Bytes(std::string_view text)
{
    return { reinterpret_cast<const uint8_t*>(text.data()), text.size() };
}

void WriteIniSeeds(SeedWriter& out)
{
    for (const char* name : { "Lang0409.ini", "Lang0411.ini", "Lang0419.ini" })
        out.Put("ini_reader_fuzz", name, ReadFileBytes(out.Data() / name));
    for (const char* name : { "Main.ini", "Composite.ini", "Profile.ini", "UserDengColor_3.userd" })
        out.Put("ini_reader_fuzz", name, ReadFileBytes(out.Data() / "Skins" / name));
    for (const char* name : { "Composite.ini", "Profile.ini" })
        out.Put("skin_value_fuzz", name, ReadFileBytes(out.Data() / "Skins" / name));
    out.Put("skin_value_fuzz", "rect", "12,34,560,78");
    out.Put("skin_value_fuzz", "short-rect", " 5 ,-6");
    out.Put("skin_value_fuzz", "button-info", "[BUTTONINFO]\nCONTROL_OK=310, 402 ,90,28\n");
}

// The conversions of a text in order ("%s", "%d%%"): texts that share them are one seed.
std::string Conversions(std::string_view text)
{
    std::string found;
    for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1)) {
        const std::size_t end = text.find_first_of("sdiuxXoc%", at + 1);
        found += text.substr(at, end == std::string_view::npos ? 1 : end - at + 1);
        at = end == std::string_view::npos ? at : end;
    }
    return found;
}

// One text of each language file per set of conversions, after a byte choosing the argument.
void WriteFormatSeeds(SeedWriter& out)
{
    int n = 0;
    for (const char* name : { "Lang0409.ini", "Lang0407.ini", "Lang0411.ini", "Lang0419.ini" }) {
        const std::vector<uint8_t> bytes = ReadFileBytes(out.Data() / name);
        const auto doc = settings::IniDocument::Parse(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        std::set<std::string> seen;
        for (const std::string& key : doc.KeyNames("TEXT")) {
            const auto text = doc.Find("TEXT", key);
            if (!text || text->find('%') == std::string::npos || !seen.insert(Conversions(*text)).second)
                continue;
            out.Put(
                "text_format_fuzz", "text-" + std::to_string(n), Prefixed({ uint8_t(n * 37) }, Bytes(*text)));
            ++n;
        }
    }
    out.Put("text_format_fuzz", "conversions",
        Prefixed({ 0x85 }, Bytes("%-8.3s|%+05d|%#x|%c|%lld|%%|%hhu|%64.64s|%")));
}

std::vector<uint8_t> Arguments(std::initializer_list<std::string_view> arguments)
{
    std::vector<uint8_t> bytes;
    for (const std::string_view arg : arguments) {
        if (!bytes.empty())
            bytes.push_back(0);
        bytes.insert(bytes.end(), arg.begin(), arg.end());
    }
    return bytes;
}

void WriteCommandLineSeeds(SeedWriter& out)
{
    constexpr const char* kTarget = "cli_args_fuzz";
    out.Put(kTarget, "lighting",
        Arguments({ "--simulate", "lighting", "--profile", "2", "--mode", "3", "--colour=ff8000" }));
    out.Put(kTarget, "assign",
        Arguments({ "--model=5000", "assign", "--profile=1", "A", "macro:2:3", "--json" }));
    out.Put(kTarget, "export",
        Arguments({ "export", "--format", "json", "--from", "3", "--", "--trace", "out.json" }));
    out.Put(kTarget, "auto-profile",
        Arguments({ "--trace", "auto-profile", "--focus", "--title", "Editor", "--all" }));
    out.Put(kTarget, "serve",
        Arguments({ "--simulate=state.bin", "serve", "--port", "6742", "--listen", "127.0.0.1" }));
    out.Put(kTarget, "bad-model", Arguments({ "--model", "1234", "-h" }));
}

void WriteMessageSeeds(SeedWriter& out)
{
    constexpr const char* kTarget = "instance_message_fuzz";
    // Byte 0 sets the size of the pieces the bytes arrive in.
    out.Put(kTarget, "show-window", std::vector<uint8_t> { 3, 0, 0, 0x80, 0x01, 0, 0, 0, 0 });
    session::FocusedWindow window;
    window.appId = "org.example.Editor";
    window.title = "notes.txt \xE2\x80\x94 Editor";
    window.executable = "editor";
    out.Put(kTarget, "focus-report", Prefixed({ 5 }, session::EncodeFocusReport(window)));
    out.Put(kTarget, "focus-report-whole", Prefixed({ 255 }, session::EncodeFocusReport({})));
}

// Payloads as clients send them; byte 0 odd frames them as UPDATELEDS, even as UPDATEMODE.
void WriteSdkSeeds(SeedWriter& out)
{
    constexpr const char* kTarget = "sdk_packet_fuzz";
    const std::vector<sdk::Rgb> colours { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 9, 9, 9 } };
    out.Put(kTarget, "update-leds", Prefixed({ 1 }, sdk::EncodeUpdateLeds(colours)));
    sdk::ModeData mode;
    mode.name = "Breathing";
    mode.value = 3;
    mode.flags = 0x3F;
    mode.speedMax = 4;
    mode.brightnessMax = 5;
    mode.coloursMin = 1;
    mode.coloursMax = 1;
    mode.speed = 2;
    mode.brightness = 5;
    mode.colourMode = 2;
    mode.colours = { { 255, 128, 0 } };
    for (std::uint32_t version : { 0u, sdk::kVersionBrightness, sdk::kServerProtocolVersion })
        out.Put(kTarget, "update-mode-v" + std::to_string(version),
            Prefixed({ 0 }, sdk::EncodeModeUpdate(2, mode, version)));
    out.Put(kTarget, "protocol-version", Prefixed({ 2 }, sdk::EncodeUint32(sdk::kServerProtocolVersion)));
    out.Put(kTarget, "client-name", Prefixed({ 4 }, Bytes(std::string_view("OpenRGB\0", 8))));
}

// Whole client sessions as the server reads them; byte 0 sets the size of the pieces.
void WriteSdkServerSeeds(SeedWriter& out)
{
    constexpr const char* kTarget = "sdk_server_fuzz";
    const auto packet = [](std::uint32_t id, const std::vector<uint8_t>& payload, std::uint32_t device = 0) {
        return sdk::EncodePacket(device, id, payload);
    };
    const auto session = [](std::vector<uint8_t> front, std::initializer_list<std::vector<uint8_t>> packets) {
        for (const std::vector<uint8_t>& p : packets)
            front.insert(front.end(), p.begin(), p.end());
        return front;
    };
    const std::vector<uint8_t> version = sdk::EncodeUint32(sdk::kServerProtocolVersion);
    sdk::ModeData mode;
    mode.name = "Static";
    mode.colourMode = 2;
    mode.colours = { { 255, 128, 0 } };
    const std::vector<sdk::Rgb> colours { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 }, { 10, 11, 12 } };
    out.Put(kTarget, "enumerate",
        session({ 255 },
            { packet(sdk::kRequestProtocolVersion, version),
                packet(sdk::kSetClientName, { 'O', 'p', 'e', 'n', 'R', 'G', 'B', 0 }),
                packet(sdk::kRequestControllerCount, {}), packet(sdk::kRequestControllerData, version),
                packet(sdk::kRequestControllerData, version, 3) }));
    out.Put(kTarget, "stream-colours",
        session({ 19 },
            { packet(sdk::kRequestProtocolVersion, version), packet(sdk::kSetCustomMode, {}),
                packet(sdk::kUpdateLeds, sdk::EncodeUpdateLeds(colours)),
                packet(sdk::kUpdateSingleLed, { 2, 0, 0, 0, 9, 9, 9, 0 }),
                packet(sdk::kRequestControllerData, version) }));
    out.Put(kTarget, "mode-v0-then-v3",
        session({ 7 },
            { packet(sdk::kUpdateMode, sdk::EncodeModeUpdate(0, mode, 0)),
                packet(sdk::kRequestProtocolVersion, sdk::EncodeUint32(sdk::kVersionBrightness)),
                packet(sdk::kUpdateMode, sdk::EncodeModeUpdate(1, mode, sdk::kVersionBrightness)),
                packet(sdk::kRequestControllerData, sdk::EncodeUint32(sdk::kVersionBrightness)) }));
    std::vector<uint8_t> flood { 255 };
    for (int i = 0; i < 256; ++i) {
        const std::vector<uint8_t> request = packet(sdk::kRequestControllerData, {});
        flood.insert(flood.end(), request.begin(), request.end());
    }
    out.Put(kTarget, "data-requests-unread", flood);
}

} // namespace

void WriteTextSeeds(SeedWriter& out)
{
    WriteIniSeeds(out);
    WriteFormatSeeds(out);
    WriteCommandLineSeeds(out);
    WriteMessageSeeds(out);
    WriteSdkServerSeeds(out);
    WriteSdkSeeds(out);
}

} // namespace vexlo::fuzz
