// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/RunCli.h"

#include <algorithm>
#include <ostream>

#include "cli/CliContext.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "settings/AppPaths.h"

namespace vexlo::cli {

namespace {

std::string CommandHelp(const CommandInfo& command)
{
    return "usage: vexloctl [GLOBAL OPTIONS] " + std::string(command.usage) + "\n\n"
        + std::string(command.help) + "\nRun 'vexloctl --help' for the global options and exit codes.\n";
}

} // namespace

std::string GeneralHelp()
{
    std::string text
        = "usage: vexloctl [--simulate[=STATE]] [--model 5004|5000] [--trace] [--json]\n"
          "                [--no-safety-copy] COMMAND ...\n"
          "\n"
          "Configures the keyboard from the command line, with the operations of the window.\n"
          "\n"
          "Global options (before or after the command):\n"
          "  --simulate[=STATE]  a simulated keyboard inside this process; its memory is kept in\n"
          "                      the file STATE when given (read at start, written at exit)\n"
          "  --model 5004|5000   model of the simulated keyboard (default 5004)\n"
          "  --trace             every report the command sends and receives, one line each on\n"
          "                      stderr: \"> \" or \"< \" and the 64 bytes in hex\n"
          "  --json              machine-readable output on stdout\n"
          "  --no-safety-copy    write without first keeping a copy of the keyboard (see\n"
          "                      'vexloctl safety --help')\n"
          "  --help              this text; 'vexloctl COMMAND --help' for a command\n"
          "Without --simulate the system's hidraw devices are used; VEXLO_HIDRAW_ROOT names a\n"
          "folder that replaces /sys and /dev.\n"
          "\n"
          "Commands:\n";
    for (const CommandInfo& command : AllCommands()) {
        std::string name(command.name);
        name.resize(std::max<std::size_t>(10, name.size() + 2), ' ');
        text += "  " + name + std::string(command.summary) + "\n";
    }
    text += "\n"
            "Exit codes: 0 done; 1 the keyboard refused or did not answer; 2 usage error;\n"
            "3 no keyboard found; 4 bad or unreadable file.\n"
            "\n"
            "Texts and the user colour template are read from the program folder: the folder of\n"
            "this executable when it holds a Skins folder, else ../share/vexlo beside it, else\n"
        + settings::AppPaths::InstalledDataFolder().string()
        + ".\n"
          "Per-user files (the profile cache, colour files) are those of the window, in\n"
          "$XDG_DATA_HOME/Taviro; settings in $XDG_CONFIG_HOME/Taviro.\n";
    return text;
}

int RunCli(std::span<const std::string> arguments, std::ostream& out, std::ostream& err)
{
    std::string error;
    const std::optional<Invocation> invocation = ParseInvocation(arguments, &error);
    if (!invocation) {
        err << "vexloctl: " << error << '\n';
        return kExitUsage;
    }
    const CommandInfo* command = nullptr;
    if (!invocation->command.empty()) {
        const std::string& name = invocation->command;
        command = FindCommand(name == "help" && !invocation->args.empty() ? invocation->args.front() : name);
        if (name == "help" && invocation->args.empty()) {
            out << GeneralHelp();
            return kExitDone;
        }
        if (!command) {
            err << "vexloctl: unknown command '" << (name == "help" ? invocation->args.front() : name)
                << "' (see 'vexloctl --help')\n";
            return kExitUsage;
        }
        if (invocation->help || name == "help") {
            out << CommandHelp(*command);
            return kExitDone;
        }
    } else if (invocation->help) {
        out << GeneralHelp();
        return kExitDone;
    } else {
        err << "vexloctl: no command given (see 'vexloctl --help')\n";
        return kExitUsage;
    }

    CliContext cli(invocation->options, out, err);
    return cli.Finish(command->run(cli, invocation->args));
}

} // namespace vexlo::cli
