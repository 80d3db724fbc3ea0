// SPDX-License-Identifier: GPL-3.0-or-later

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
#include "session/IdleLights.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"
#include "settings/UserDataFolder.h"

namespace vexlo::cli {

namespace {

// Carries out the keyboard commands list, status, profile and dump, and supplies the usage-error
// and no-argument helpers that other commands share. A command checks its arguments first and only
// then opens the HID backend or attaches to a keyboard, so a mistyped command line never reaches
// the device. Steps return an exit code, and anything but kExitDone is passed straight back to the
// caller. The status block, key map and macro bytes come through the attached link, then go out
// either as one JSON value or as plain text. Profiles are counted from 0 inside and from 1 in what
// the user types and sees.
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
        JsonValue json { { "area", area } };
        // A negative profile marks an area that belongs to no single profile, and the key is then
        // left out of the JSON instead of being written as null.
        if (profile >= 0)
            json["profile"] = profile + 1;
        json["address"] = address;
        json["length"] = bytes.size();
        json["hex"] = HexBytes(bytes);
        cli.PrintJson(json);
    } else {
        // The text form shows only addresses and bytes; the area name and the profile appear in
        // JSON alone.
        cli.Out() << HexDump(bytes, address);
    }
}

} // namespace

// Returns what Fail returns, so a caller can report and leave in one statement. For command "dump"
// and message "x" the text is "dump: x (see 'vexloctl dump --help')".
int UsageError(CliContext& cli, std::string_view command, std::string_view message)
{
    return cli.Fail(kExitUsage,
        std::string(command) + ": " + std::string(message) + " (see 'vexloctl " + std::string(command)
            + " --help')");
}

// Parses against an empty option list, so options are refused by the parser and plain words by the
// check after it. kExitDone means the command may go on; any other value has been reported already
// and is the exit code to return.
int NoArguments(CliContext& cli, std::string_view command, std::span<const std::string> args)
{
    std::string error;
    const std::optional<CommandArgs> parsed = ParseCommandArgs(args, {}, &error);
    if (!parsed)
        return UsageError(cli, command, error);
    if (!parsed->positionals.empty())
        return UsageError(cli, command, "takes no arguments, not '" + parsed->positionals.front() + "'");
    return kExitDone;
}

int RunList(CliContext& cli, std::span<const std::string> args)
{
    if (const int usage = NoArguments(cli, "list", args); usage != kExitDone)
        return usage;
    // Listing needs only the backend: no keyboard is attached, so several can be shown side by
    // side.
    if (const int opened = cli.OpenBackend(); opened != kExitDone)
        return opened;
    std::vector<device::HidInterfaceInfo> interfaces;
    if (!cli.Backend().Enumerate(interfaces))
        return cli.Fail(kExitNoKeyboard, "the list of HID devices cannot be read");

    JsonValue keyboards = JsonValue::array();
    for (const device::HidInterfaceInfo& info : interfaces) {
        // One device may expose several HID interfaces, each enumerated separately. Keeping just
        // the one with the command usage stops the others from appearing as extra keyboards.
        if (!IsCommandInterface(info))
            continue;
        const std::uint32_t length = device::KeymapLengthOf(info.vendorId, info.productId);
        const std::uint32_t stride = device::KeymapStrideOf(info.vendorId, info.productId);
        keyboards.push_back({ { "path", info.path }, { "vendorId", HexWord(info.vendorId) },
            { "productId", HexWord(info.productId) }, { "keymapLength", length },
            { "keymapStride", stride } });
        if (!cli.Json())
            cli.Out() << info.path << "  " << HexWord(info.vendorId) << ':' << HexWord(info.productId)
                      << "  key map " << length << " bytes every " << stride << '\n';
    }
    // Must be taken before the array is moved into the JSON output below, since a moved-from array
    // no longer tells whether anything was found.
    const bool found = !keyboards.empty();
    if (cli.Json())
        cli.PrintJson({ { "keyboards", std::move(keyboards) } });
    // An empty result is a failure even in JSON mode: the empty "keyboards" array is printed
    // first, then the message and the exit code follow.
    if (!found)
        return cli.Fail(kExitNoKeyboard, cli.Text(settings::textkey::MAIN_NO_DEVICE_PROMPT));
    return kExitDone;
}

int RunStatus(CliContext& cli, std::span<const std::string> args)
{
    if (const int usage = NoArguments(cli, "status", args); usage != kExitDone)
        return usage;
    if (const int attached = cli.Attach(); attached != kExitDone)
        return attached;
    if (const int read = cli.ReadStatus(); read != kExitDone)
        return read;
    const auto& status = cli.Status();

    // The version is stored low byte first. The shift binds tighter than the OR, so bytes 0x05 and
    // 0x01 give 0x0105.
    const unsigned firmware
        = status[device::kStatusFirmwareOffset] | status[device::kStatusFirmwareOffset + 1] << 8;
    const int profile = status[device::kStatusActiveProfileOffset];
    // The value comes from an unsigned byte and cannot be negative, so the upper bound is the only
    // check needed.
    const bool profileKnown = profile < device::kProfileCount;
    const unsigned capacity
        = status[device::kStatusMacroCapacityOffset] * unsigned(device::kMacroCapacityUnit);
    // Zero bytes in the mode list are empty slots and are skipped wherever they stand: 3, 0, 5
    // yields the modes 3 and 5.
    std::vector<int> modes;
    for (std::size_t i = 0; i < device::kStatusModeListSize; ++i)
        if (const int code = status[device::kStatusModeListOffset + i])
            modes.push_back(code);

    if (cli.Json()) {
        JsonValue modeList = JsonValue::array();
        for (const int code : modes)
            modeList.push_back({ { "code", code }, { "name", cli.Texts().GetModeText(code) } });
        // An out-of-range profile byte becomes null here, while the text form keeps the raw
        // number: a byte of 7 prints as "unknown (7)", without the usual 1 added.
        cli.PrintJson({ { "firmwareVersion", HexWord(firmware) },
            { "activeProfile", profileKnown ? JsonValue(profile + 1) : JsonValue(nullptr) },
            { "macroCapacity", capacity }, { "modes", std::move(modeList) } });
        return kExitDone;
    }
    std::ostream& out = cli.Out();
    out << "firmware version  " << HexWord(firmware) << '\n';
    out << "active profile    "
        << (profileKnown ? std::to_string(profile + 1) : "unknown (" + std::to_string(profile) + ")") << '\n';
    out << "macro capacity    " << capacity << " bytes\n";
    // This label is one column shorter than those above because each mode writes its own leading
    // space.
    out << "modes            ";
    for (const int code : modes)
        out << ' ' << code << " (" << cli.Texts().GetModeText(code) << ')';
    out << '\n';
    return kExitDone;
}

// Without an argument it prints the active profile; with one it switches to that profile and
// prints nothing on success.
int RunProfile(CliContext& cli, std::span<const std::string> args)
{
    if (args.size() > 1)
        return UsageError(cli, "profile", "takes at most one profile number");
    std::optional<int> wanted;
    if (args.size() == 1) {
        // Turns the user's 1 to 3 into an index from 0, so "2" becomes 1. The result goes to the
        // device calls as it is.
        wanted = ParseProfileNumber(args[0]);
        if (!wanted)
            return UsageError(cli, "profile", "the profile is 1, 2 or 3, not '" + args[0] + "'");
    }
    if (const int attached = cli.Attach(); attached != kExitDone)
        return attached;
    if (wanted) {
        // What the profile menu does when no edits are pending: the status block read and
        // written back with the new profile.
        if (session::SwitchProfileKeepingDark(cli.Link(), settings::UserDataFolder::Default().folder, *wanted)
            != device::kCommandOk)
            return kExitKeyboardFailed;
        return kExitDone;
    }
    // A placeholder that is printed only after ActiveProfile has succeeded and filled it in.
    int active = -1;
    if (const int read = cli.ActiveProfile(&active); read != kExitDone)
        return read;
    if (cli.Json())
        cli.PrintJson({ { "activeProfile", active + 1 } });
    else
        cli.Out() << active + 1 << '\n';
    return kExitDone;
}

int RunDump(CliContext& cli, std::span<const std::string> args)
{
    // With no arguments the area stays empty, matches none of the names, and so ends in the usage
    // error that lists them.
    const std::string area = args.empty() ? std::string() : args[0];
    std::optional<int> profile;
    const bool keymap = area == "keymap";
    if (keymap) {
        // The size test has to come first: it guarantees that args[1] exists before the assignment
        // inside the condition parses it.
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
        if (const int read = cli.ReadStatus(); read != kExitDone)
            return read;
        PrintArea(cli, area, -1, 0, cli.Status());
    } else if (area == "params") {
        // The three lighting records, read as the window reads them.
        std::array<std::array<std::uint8_t, device::kLightingRecordSize>, device::kProfileCount> read {};
        if (device::ReadLightingRecords(link, read) != device::kCommandOk)
            return kExitKeyboardFailed;
        // Joins the records in profile order, so the record of profile index n starts at n times
        // kLightingRecordSize in the dump.
        std::vector<std::uint8_t> records;
        for (const auto& record : read)
            records.insert(records.end(), record.begin(), record.end());
        PrintArea(cli, area, -1, 0, records);
    } else if (keymap) {
        // The buffer has a fixed size, while the key map's length depends on the keyboard. Only
        // the first KeymapLength bytes are printed, and that length must not exceed
        // kKeymapBufferSize or taking the subspan is undefined.
        std::array<std::uint8_t, device::kKeymapBufferSize> block {};
        if (device::CmdReadKeymap(link, *profile, block) != device::kCommandOk)
            return kExitKeyboardFailed;
        // The address shown is where this profile's map begins: the stride times the index. With a
        // stride of 512, profile 3 has index 2 and its dump starts at 1024.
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
        if (const int read = cli.ReadStatus(); read != kExitDone)
            return read;
        std::vector<std::uint8_t> bytes;
        // The capacity given as the limit comes from the status block, which is why the status is
        // read first.
        if (!profiles::ReadKeyboardMacroArea(link, bytes, link.MacroCapacity()))
            return kExitKeyboardFailed;
        PrintArea(cli, area, -1, 0, bytes);
    }
    return kExitDone;
}

} // namespace vexlo::cli
