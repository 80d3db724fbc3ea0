// SPDX-License-Identifier: GPL-3.0-or-later

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "lighting/LightingEdits.h"
#include "lighting/LightingRecord.h"
#include "lighting/ModeTable.h"
#include "lighting/ParamWriter.h"
#include "lighting/ShownValues.h"
#include "session/IdleLights.h"
#include "settings/Texts.h"
#include "settings/UserDataFolder.h"

namespace vexlo::cli {

namespace {

constexpr std::string_view kCommand = "lighting";
constexpr std::array<std::string_view, 4> kChoiceNames { "red", "yellow", "green", "blue" };

enum class LightingField { Mode, Brightness, Speed, Direction, Colour, Multicolour, Choice, ReportRate };

// One option of `lighting`, a control of the window's lighting panel and its value.
struct LightingChange {
    LightingField field;
    int value = 0;
};

const std::array<OptionSpec, 10> kOptions { {
    { "--profile" },
    { "--mode" },
    { "--brightness" },
    { "--speed" },
    { "--direction" },
    { "--colour" },
    { "--color" },
    { "--multicolour" },
    { "--choice" },
    { "--report-rate" },
} };

std::optional<int> ParseColour(std::string_view text)
{
    if (text.starts_with('#'))
        text.remove_prefix(1);
    if (text.size() != 6)
        return std::nullopt;
    unsigned rgb = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        rgb = rgb << 4 | unsigned(digit);
    }
    return int(lighting::MakeColour(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)));
}

std::optional<int> ParseChoice(std::string_view text)
{
    for (std::size_t i = 0; i < kChoiceNames.size(); ++i)
        if (kChoiceNames[i] == text)
            return int(i);
    return std::nullopt;
}

// Reads one option into a change; nullopt with *error set when its value is out of range.
std::optional<LightingChange> ParseChange(
    const std::string& option, const std::string& value, std::string* error)
{
    struct Rule {
        std::string_view option;
        LightingField field;
        std::string_view expected;
    };
    static constexpr std::array<Rule, 9> kRules { {
        { "--mode", LightingField::Mode, "a mode code 1-255 (see 'status')" },
        { "--brightness", LightingField::Brightness, "0-5" },
        { "--speed", LightingField::Speed, "0-5 (as the window's speed slider)" },
        { "--direction", LightingField::Direction, "left, right, up, down, spread or converge" },
        { "--colour", LightingField::Colour, "RRGGBB in hex" },
        { "--color", LightingField::Colour, "RRGGBB in hex" },
        { "--multicolour", LightingField::Multicolour, "on or off" },
        { "--choice", LightingField::Choice, "red, yellow, green or blue" },
        { "--report-rate", LightingField::ReportRate, "1000, 500, 250 or 125 (Hz)" },
    } };
    for (const Rule& rule : kRules) {
        if (rule.option != option)
            continue;
        std::optional<int> parsed;
        switch (rule.field) {
        case LightingField::Mode:
            parsed = ParseInt(value, 1, 255);
            break;
        case LightingField::Brightness:
            parsed = ParseInt(value, 0, lighting::kMaxBrightness);
            break;
        case LightingField::Speed:
            parsed = ParseInt(value, 0, lighting::kMaxSpeed);
            break;
        case LightingField::Direction:
            if (const std::optional<std::uint8_t> direction = lighting::DirectionOfWord(value))
                parsed = *direction;
            break;
        case LightingField::Colour:
            parsed = ParseColour(value);
            break;
        case LightingField::Multicolour:
            if (value == "on" || value == "off")
                parsed = value == "on" ? 1 : 0;
            break;
        case LightingField::Choice:
            parsed = ParseChoice(value);
            break;
        case LightingField::ReportRate:
            if (const std::optional<int> hz = ParseInt(value, 0, lighting::kReportRatesHz[0]))
                if (const std::optional<std::uint8_t> rate = lighting::ReportRateOfHz(*hz))
                    parsed = *rate;
            break;
        }
        if (!parsed) {
            *error = option + " takes " + std::string(rule.expected) + ", not '" + value + "'";
            return std::nullopt;
        }
        return LightingChange { rule.field, *parsed };
    }
    *error = "unknown option '" + option + "'";
    return std::nullopt;
}

std::string ColourHex(lighting::Colour colour)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", lighting::RedOf(colour), lighting::GreenOf(colour),
        lighting::BlueOf(colour));
    return text;
}

void PrintRecord(CliContext& cli, int profile, const lighting::LightingRecord& record)
{
    lighting::LightingState state;
    lighting::DecodeLightingRecord(record, state);
    const std::string modeName = cli.Texts().GetModeText(state.mode);
    const std::string_view choice = kChoiceNames[state.colourChoice <= 3 ? state.colourChoice : 0];
    const int speedSlider = lighting::SpeedSliderOf(state.speed);
    const std::string_view direction = lighting::DirectionWord(state.mode, state.direction);
    const int reportRateHz = lighting::ReportRateHz(state.reportRate);
    // The record's bytes keep their names; the window's values are beside them.
    if (cli.Json()) {
        cli.PrintJson({ { "profile", profile + 1 }, { "mode", state.mode }, { "modeName", modeName },
            { "brightness", state.brightness }, { "speed", state.speed }, { "speedSlider", speedSlider },
            { "direction", state.direction }, { "directionName", direction },
            { "multicolour", state.multicolour }, { "colour", ColourHex(state.colour) }, { "choice", choice },
            { "reportRate", state.reportRate }, { "reportRateHz", reportRateHz },
            { "record", HexBytes(record) } });
        return;
    }
    std::ostream& out = cli.Out();
    out << "profile      " << profile + 1 << '\n';
    out << "mode         " << int(state.mode) << " (" << modeName << ")\n";
    out << "brightness   " << int(state.brightness) << '\n';
    out << "speed        " << speedSlider << '\n';
    out << "direction    " << direction << '\n';
    out << "multicolour  " << (state.multicolour ? "on" : "off") << '\n';
    out << "colour       " << ColourHex(state.colour) << '\n';
    out << "choice       " << choice << '\n';
    out << "report rate  " << reportRateHz << " Hz\n";
    out << "record       " << HexBytes(record) << '\n';
}

int ShowLighting(CliContext& cli, std::optional<int> profile)
{
    int shown = profile.value_or(-1);
    if (!profile)
        if (const int read = cli.ActiveProfile(&shown); read != kExitDone)
            return read;
    lighting::LightingRecord record {};
    if (device::ReadLightingRecord(cli.Link(), shown, record) != device::kCommandOk)
        return kExitKeyboardFailed;
    PrintRecord(cli, shown, record);
    return kExitDone;
}

// Whether the change depends on what the record holds now: a slider writes nothing when
// its value stays, a mode may carry the multicolour byte, the toggle flips it.
bool NeedsRecord(const LightingChange& change)
{
    switch (change.field) {
    case LightingField::Mode:
        return lighting::ModeInfoOf(std::uint8_t(change.value)).writesMulticolour;
    case LightingField::Brightness:
    case LightingField::Speed:
    case LightingField::Multicolour:
        return true;
    default:
        return false;
    }
}

// What the window's handler of the control writes for the value.
lighting::LightingWrites WritesOf(lighting::LightingState& state, const LightingChange& change)
{
    switch (change.field) {
    case LightingField::Mode:
        return lighting::SelectMode(state, std::uint8_t(change.value));
    case LightingField::Brightness:
        return lighting::SetBrightness(state, change.value);
    case LightingField::Speed:
        return lighting::SetSpeedPosition(state, change.value);
    case LightingField::Direction:
        return lighting::SetDirection(state, std::uint8_t(change.value));
    case LightingField::Colour:
        return lighting::ChooseColour(state, lighting::Colour(change.value));
    case LightingField::Multicolour:
        if (state.multicolour == (change.value != 0))
            return {};
        return lighting::ToggleMulticolour(state);
    case LightingField::Choice:
        return lighting::ChooseColourChoice(state, change.value);
    case LightingField::ReportRate:
        return lighting::SetReportRate(state, change.value);
    }
    return {};
}

} // namespace

int RunLighting(CliContext& cli, std::span<const std::string> args)
{
    std::string error;
    const std::optional<CommandArgs> parsed = ParseCommandArgs(args, kOptions, &error);
    if (!parsed)
        return UsageError(cli, kCommand, error);
    if (!parsed->positionals.empty())
        return UsageError(cli, kCommand, "unexpected argument '" + parsed->positionals.front() + "'");
    std::optional<int> profile;
    std::vector<LightingChange> changes;
    for (const auto& [option, value] : parsed->options) {
        if (option == "--profile") {
            profile = ParseProfileNumber(value);
            if (!profile)
                return UsageError(cli, kCommand, "--profile takes 1, 2 or 3, not '" + value + "'");
            continue;
        }
        const std::optional<LightingChange> change = ParseChange(option, value, &error);
        if (!change)
            return UsageError(cli, kCommand, error);
        changes.push_back(*change);
    }

    if (const int attached = cli.Attach(); attached != kExitDone)
        return attached;
    if (changes.empty())
        return ShowLighting(cli, profile);

    int active = -1;
    if (const int read = cli.ActiveProfile(&active); read != kExitDone)
        return read;
    // The window writes the lighting of the profile it shows; showing another profile is
    // a press of its profile button, which also makes it the active one.
    const int target = profile.value_or(active);
    if (target != active
        && session::SwitchProfileKeepingDark(cli.Link(), settings::UserDataFolder::Default().folder, target)
            != device::kCommandOk)
        return cli.Fail(
            kExitKeyboardFailed, "the keyboard did not switch to profile " + std::to_string(target + 1));

    lighting::ModeTable modes;
    modes.Build(std::span(cli.Status()).subspan(device::kStatusModeListOffset, device::kStatusModeListSize));
    for (const LightingChange& change : changes) {
        if (change.field != LightingField::Mode)
            continue;
        const std::uint8_t code = std::uint8_t(change.value);
        if (!modes.Offers(code) || !lighting::ModeInfoOf(code).known)
            return cli.Fail(kExitKeyboardFailed,
                "mode " + std::to_string(change.value)
                    + (modes.Offers(code) ? " is not one this program can set"
                                          : " is not offered by the keyboard (see 'status')"));
    }
    lighting::LightingState state;
    if (std::any_of(changes.begin(), changes.end(), NeedsRecord)) {
        lighting::LightingRecord record {};
        if (device::ReadLightingRecord(cli.Link(), target, record) != device::kCommandOk)
            return kExitKeyboardFailed;
        lighting::DecodeLightingRecord(record, state);
    }
    for (const LightingChange& change : changes)
        lighting::SendParamWrites(cli.Link(), target, WritesOf(state, change));
    return kExitDone;
}

} // namespace vexlo::cli
