// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CommandLine.h"

#include <charconv>

#include "device/Commands.h"
#include "device/KeyboardIds.h"

namespace vexlo::cli {

namespace {

constexpr std::string_view kSimulate = "--simulate";
constexpr std::string_view kModel = "--model";

bool IsHelp(std::string_view arg)
{
    return arg == "--help" || arg == "-h";
}

} // namespace

std::optional<int> ParseInt(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc {} || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<int> ParseProfileNumber(std::string_view text)
{
    const std::optional<int> n = ParseInt(text, 1, device::kProfileCount);
    if (!n)
        return std::nullopt;
    return *n - 1;
}

std::optional<Invocation> ParseInvocation(std::span<const std::string> arguments, std::string* error)
{
    Invocation invocation;
    GlobalOptions& options = invocation.options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (optionsEnded) {
            invocation.args.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            if (!invocation.command.empty())
                invocation.args.push_back(arg);
            continue;
        }
        if (arg == kSimulate) {
            options.simulate = true;
        } else if (arg.starts_with(std::string(kSimulate) + "=")) {
            options.simulate = true;
            options.stateFile = arg.substr(kSimulate.size() + 1);
            if (options.stateFile.empty()) {
                *error = "--simulate= needs a state file name";
                return std::nullopt;
            }
        } else if (arg == kModel || arg.starts_with(std::string(kModel) + "=")) {
            std::string value;
            if (arg == kModel) {
                if (i + 1 >= arguments.size()) {
                    *error = "--model needs a value: 5004 or 5000";
                    return std::nullopt;
                }
                value = arguments[++i];
            } else {
                value = arg.substr(kModel.size() + 1);
            }
            if (value == "5004" || value == "5000") {
                options.modelProduct
                    = value == "5004" ? device::kModel5004.productId : device::kModel5000.productId;
            } else {
                *error = "--model takes 5004 or 5000, not '" + value + "'";
                return std::nullopt;
            }
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--no-safety-copy") {
            options.noSafetyCopy = true;
        } else if (IsHelp(arg)) {
            invocation.help = true;
        } else if (invocation.command.empty() && !arg.starts_with("-")) {
            invocation.command = arg;
        } else if (invocation.command.empty()) {
            *error = "unknown option '" + arg + "' (see 'vexloctl --help')";
            return std::nullopt;
        } else {
            invocation.args.push_back(arg);
        }
    }
    return invocation;
}

std::optional<std::string> CommandArgs::Last(std::string_view name) const
{
    std::optional<std::string> value;
    for (const auto& [option, given] : options)
        if (option == name)
            value = given;
    return value;
}

std::string Counted(std::size_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

std::optional<CommandArgs> ParseCommandArgs(
    std::span<const std::string> args, std::span<const OptionSpec> specs, std::string* error)
{
    CommandArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || !arg.starts_with("--")) {
            parsed.positionals.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* option = nullptr;
        for (const OptionSpec& s : specs)
            if (s.name == name)
                option = &s;
        if (!option) {
            *error = "unknown option '" + name + "'";
            return std::nullopt;
        }
        std::string value;
        if (equals != std::string::npos) {
            if (!option->takesValue) {
                *error = name + " takes no value";
                return std::nullopt;
            }
            value = arg.substr(equals + 1);
        } else if (option->takesValue) {
            if (i + 1 >= args.size()) {
                *error = name + " needs a value";
                return std::nullopt;
            }
            value = args[++i];
        }
        parsed.options.emplace_back(name, value);
    }
    return parsed;
}

} // namespace vexlo::cli
