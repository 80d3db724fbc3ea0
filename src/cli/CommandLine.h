// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/CliContext.h"

namespace vexlo::cli {

// The command line split into the global options, the command and the command's own
// arguments. Global options may stand before or after the command; "--" ends them.
struct Invocation {
    GlobalOptions options;
    std::string command; // empty: none given
    std::vector<std::string> args;
    bool help = false; // "--help" or "-h" anywhere before "--"
};

// Reads the arguments after the program name. nullopt with *error set (one line) for a bad
// global option.
std::optional<Invocation> ParseInvocation(std::span<const std::string> arguments, std::string* error);

// An option a command accepts: "--name VALUE", "--name=VALUE", or a flag without value.
struct OptionSpec {
    std::string_view name; // with the dashes: "--profile"
    bool takesValue = true;
};

// A command's arguments: its options in the order given and the other arguments.
struct CommandArgs {
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> positionals;

    // The value of the last occurrence of an option, nullopt when it was not given.
    std::optional<std::string> Last(std::string_view name) const;
};

// Splits a command's arguments. An option not in specs, or one without its value, gives
// nullopt with *error set; after "--" everything is positional.
std::optional<CommandArgs> ParseCommandArgs(
    std::span<const std::string> args, std::span<const OptionSpec> specs, std::string* error);

// A whole decimal number within [low, high]; nullopt otherwise.
std::optional<int> ParseInt(std::string_view text, int low, int high);

// "1 macro", "2 macros": a count with the word for one or for more (or none).
std::string Counted(std::size_t count, std::string_view one, std::string_view many);

// A profile number 1..3 as the user writes it, as the index 0..2; nullopt otherwise.
std::optional<int> ParseProfileNumber(std::string_view text);

} // namespace vexlo::cli
