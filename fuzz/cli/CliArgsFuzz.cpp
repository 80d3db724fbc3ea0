// SPDX-License-Identifier: GPL-3.0-or-later
// vexloctl's command line comes from whoever runs it, a script or a desktop hook. The input
// is the arguments, separated by zero bytes: the global options and the command are read,
// the command's arguments split with the options of every command, and each value read as
// the commands read numbers and profiles. What is read must be what was given.
#include "../FuzzCheck.h"
#include "cli/CommandLine.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

using namespace vexlo::cli;

namespace {

// The options the commands take (lighting, auto-profile, export, import, serve), flags
// included.
constexpr std::array<OptionSpec, 20> kEveryOption { {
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
    { "--off", false },
    { "--at" },
    { "--exe" },
    { "--title" },
    { "--focus" },
    { "--format" },
    { "--from" },
    { "--to" },
    { "--port" },
    { "--listen" },
} };

// More arguments than a command line holds only slow the checks below down.
constexpr size_t kMaxArguments = 256;

using vexlo::fuzz::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> arguments;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; at <= text.size() && arguments.size() < kMaxArguments;) {
        const size_t end = std::min(text.find('\0', at), text.size());
        arguments.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }

    std::string error;
    const auto invocation = ParseInvocation(arguments, &error);
    if (!invocation) {
        Check(!error.empty());
        return 0;
    }
    Check(invocation->args.size() < arguments.size() || invocation->command.empty());
    for (const std::string& arg : invocation->args)
        Check(std::find(arguments.begin(), arguments.end(), arg) != arguments.end());

    const auto args = ParseCommandArgs(invocation->args, kEveryOption, &error);
    if (!args) {
        Check(!error.empty());
        return 0;
    }
    for (const auto& option : args->options) {
        const std::string& name = option.first;
        const std::string& value = option.second;
        Check(std::any_of(
            kEveryOption.begin(), kEveryOption.end(), [&](const OptionSpec& s) { return s.name == name; }));
        Check(args->Last(name).has_value());
        if (const auto n = ParseInt(value, -1000, 1000))
            Check(*n >= -1000 && *n <= 1000 && value.find_first_not_of("-+0123456789") == std::string::npos);
        if (const auto profile = ParseProfileNumber(value))
            Check(*profile >= 0 && *profile <= 2);
    }
    for (const std::string& positional : args->positionals)
        if (const auto profile = ParseProfileNumber(positional))
            Check(*profile >= 0 && *profile <= 2);
    return 0;
}
