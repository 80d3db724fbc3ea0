#include <array>
#include <cstdio>
#include <ostream>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "device/HidBackend.h"
#include "device/KeyboardModels.h"
#include "profiles/KeyboardProfiles.h"
#include "session/ConfigSession.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

namespace vexlo::cli {

namespace {

std::string Hex4(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

bool IsCommandInterface(const device::HidInterfaceInfo& info)
{
    return device::IsSupportedKeyboard(info.vendorId, info.productId)
        && info.usagePage == device::kCommandUsagePage && info.usage == device::kCommandUsage;
}

// Prints one memory area for `dump`.
void PrintArea(CliContext& cli, std::string_view area, int profile, std::uint32_t address,
    std::span<const std::uint8_t> bytes)
{
    if (cli.Json()) {
        JsonWriter json;
        json.BeginObject().Member("area", area);
        if (profile >= 0)
            json.Member("profile", profile + 1);
        json.Member("address", static_cast<long long>(address))
            .Member("length", static_cast<long long>(bytes.size()))
            .Member("hex", HexBytes(bytes))
            .EndObject();
        cli.Out() << json.Text() << '\n';
    } else {
        cli.Out() << HexDump(bytes, address);
    }
}

} // namespace

int UsageError(CliContext& cli, std::string_view command, std::string_view message)
{
    return cli.Fail(kExitUsage,
        std::string(command) + ": " + std::string(message) + " (see 'vexloctl " + std::string(command)
            + " --help')");
}

int RunList(CliContext& cli, std::span<const std::string> args)
{
    if (!args.empty())
        return UsageError(cli, "list", "takes no arguments");
    if (const int opened = cli.OpenBackend(); opened != kExitDone)
        return opened;
    std::vector<device::HidInterfaceInfo> interfaces;
    if (!cli.Backend().Enumerate(interfaces))
        return cli.Fail(kExitNoKeyboard, "the list of HID devices cannot be read");

    JsonWriter json;
    json.BeginObject().Key("keyboards").BeginArray();
    int found = 0;
    for (const device::HidInterfaceInfo& info : interfaces) {
        if (!IsCommandInterface(info))
            continue;
        ++found;
        const std::uint32_t length = device::KeymapLengthOf(info.vendorId, info.productId);
        const std::uint32_t stride = device::KeymapStrideOf(info.vendorId, info.productId);
        json.BeginObject()
            .Member("path", info.path)
            .Member("vendorId", Hex4(info.vendorId))
            .Member("productId", Hex4(info.productId))
            .Member("keymapLength", length)
            .Member("keymapStride", stride)
            .EndObject();
        if (!cli.Json())
            cli.Out() << info.path << "  " << Hex4(info.vendorId) << ':' << Hex4(info.productId)
                      << "  key map " << length << " bytes every " << stride << '\n';
    }
    json.EndArray().EndObject();
    if (cli.Json())
        cli.Out() << json.Text() << '\n';
    if (found == 0)
        return cli.Fail(kExitNoKeyboard, cli.Text(settings::textkey::MAIN_NO_DEVICE_PROMPT));
    return kExitDone;
}

int RunStatus(CliContext& cli, std::span<const std::string> args)
{
    if (!args.empty())
        return UsageError(cli, "status", "takes no arguments");
    if (const int attached = cli.Attach(); attached != kExitDone)
        return attached;
    std::array<std::uint8_t, device::kStatusBlockSize> status {};
    if (device::CmdGetStatus(cli.Link(), status) != device::kCommandOk)
        return kExitKeyboardFailed;

    const unsigned firmware
        = status[device::kStatusFirmwareOffset] | status[device::kStatusFirmwareOffset + 1] << 8;
    const int profile = status[device::kStatusActiveProfileOffset];
    const bool profileKnown = profile < device::kProfileCount;
    const unsigned capacity
        = status[device::kStatusMacroCapacityOffset] * unsigned(device::kMacroCapacityUnit);
    std::vector<int> modes;
    for (std::size_t i = 0; i < device::kStatusModeListSize; ++i)
        if (const int code = status[device::kStatusModeListOffset + i])
            modes.push_back(code);

    if (cli.Json()) {
        JsonWriter json;
        json.BeginObject().Member("firmwareVersion", Hex4(firmware));
        json.Key("activeProfile");
        profileKnown ? json.Number(profile + 1) : json.Null();
        json.Member("macroCapacity", capacity).Key("modes").BeginArray();
        for (const int code : modes)
            json.BeginObject().Member("code", code).Member("name", cli.Texts().GetModeText(code)).EndObject();
        json.EndArray().EndObject();
        cli.Out() << json.Text() << '\n';
        return kExitDone;
    }
    std::ostream& out = cli.Out();
    out << "firmware version  " << Hex4(firmware) << '\n';
    out << "active profile    "
        << (profileKnown ? std::to_string(profile + 1) : "unknown (" + std::to_string(profile) + ")") << '\n';
    out << "macro capacity    " << capacity << " bytes\n";
    out << "modes            ";
    for (const int code : modes)
        out << ' ' << code << " (" << cli.Texts().GetModeText(code) << ')';
    out << '\n';
    return kExitDone;
}

int RunProfile(CliContext& cli, std::span<const std::string> args)
{
    if (args.size() > 1)
        return UsageError(cli, "profile", "takes at most one profile number");
    std::optional<int> wanted;
    if (args.size() == 1) {
        wanted = ParseProfileNumber(args[0]);
        if (!wanted)
            return UsageError(cli, "profile", "the profile is 1, 2 or 3, not '" + args[0] + "'");
    }
    if (const int attached = cli.Attach(); attached != kExitDone)
        return attached;
    if (wanted) {
        // The profile menu's operation: settles nothing here (no edits are pending), then
        // makes the profile the keyboard's active one.
        cli.Session().Switching().SelectProfile(*wanted);
        if (cli.Link().ActiveProfileCache() != *wanted)
            return kExitKeyboardFailed;
        return kExitDone;
    }
    const int active = device::GetCurrentProfile(cli.Link());
    if (active < 0)
        return cli.Fail(kExitKeyboardFailed, "the keyboard does not tell its active profile");
    if (cli.Json())
        cli.Out() << JsonWriter().BeginObject().Member("activeProfile", active + 1).EndObject().Text()
                  << '\n';
    else
        cli.Out() << active + 1 << '\n';
    return kExitDone;
}

int RunDump(CliContext& cli, std::span<const std::string> args)
{
    const std::string area = args.empty() ? std::string() : args[0];
    std::optional<int> profile;
    const bool keymap = area == "keymap";
    if (keymap) {
        if (args.size() != 2 || !(profile = ParseProfileNumber(args[1])))
            return UsageError(cli, "dump", "keymap needs a profile number 1-3");
    } else if (area != "status" && area != "params" && area != "default-keymap" && area != "macros") {
        return UsageError(cli, "dump", "the area is status, params, keymap 1-3, default-keymap or macros");
    } else if (args.size() != 1) {
        return UsageError(cli, "dump", area + " takes no further arguments");
    }
    if (const int attached = cli.Attach(); attached != kExitDone)
        return attached;
    device::DeviceLink& link = cli.Link();

    if (area == "status") {
        std::array<std::uint8_t, device::kStatusBlockSize> status {};
        if (device::CmdGetStatus(link, status) != device::kCommandOk)
            return kExitKeyboardFailed;
        PrintArea(cli, area, -1, 0, status);
    } else if (area == "params") {
        // The three lighting records, read as the window reads them.
        std::array<std::array<std::uint8_t, device::kLightingRecordSize>, device::kProfileCount> read {};
        if (device::ReadLightingRecords(link, read) != device::kCommandOk)
            return kExitKeyboardFailed;
        std::vector<std::uint8_t> records;
        for (const auto& record : read)
            records.insert(records.end(), record.begin(), record.end());
        PrintArea(cli, area, -1, 0, records);
    } else if (keymap) {
        std::array<std::uint8_t, device::kKeymapBufferSize> block {};
        if (device::CmdReadKeymap(link, *profile, block) != device::kCommandOk)
            return kExitKeyboardFailed;
        PrintArea(cli, area, *profile, std::uint32_t(*profile) * link.KeymapStride(),
            std::span(block).first(link.KeymapLength()));
    } else if (area == "default-keymap") {
        std::array<std::uint8_t, device::kKeymapBufferSize> block {};
        if (device::CmdReadDefaultKeymap(link, block) != device::kCommandOk)
            return kExitKeyboardFailed;
        PrintArea(cli, area, -1, 0, std::span(block).first(link.KeymapLength()));
    } else {
        // The header, then the whole area as long as the header says (never more than the
        // keyboard's capacity); without the area's marker only the header means anything.
        std::vector<std::uint8_t> bytes;
        if (!profiles::ReadKeyboardMacroArea(link, bytes, link.MacroCapacity()))
            return kExitKeyboardFailed;
        PrintArea(cli, area, -1, 0, bytes);
    }
    return kExitDone;
}

} // namespace vexlo::cli
