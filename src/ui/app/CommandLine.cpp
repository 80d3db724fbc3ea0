// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/app/CommandLine.h"

namespace vexlo::ui {

CommandLine CommandLine::Parse(const QStringList& arguments)
{
    CommandLine line;
    for (const QString& a : arguments) {
        if (a.compare("/Kill", Qt::CaseInsensitive) == 0 || a.compare("--kill", Qt::CaseInsensitive) == 0)
            line.switches.push_back(Switch::Kill);
        else if (a.compare("/Start", Qt::CaseInsensitive) == 0
            || a.compare("--start", Qt::CaseInsensitive) == 0)
            line.switches.push_back(Switch::Start);
        else if (a.compare("--simulate", Qt::CaseInsensitive) == 0)
            line.simulate = true;
        else if (a == "--help" || a == "-h")
            line.help = true;
    }
    return line;
}

const char* CommandLine::HelpText()
{
    return "usage: vexlo [/Start] [/Kill] [--simulate]\n"
           "\n"
           "Configures the lighting, key assignments, macros and profiles of the keyboard. The\n"
           "window lives in the notification area and opens at the first attach of the keyboard;\n"
           "starting the program again shows the running one.\n"
           "\n"
           "Options (any mix of capital and small letters):\n"
           "  /Start, --start  stay in the notification area when the keyboard is attached\n"
           "  /Kill, --kill    end the running instance; without one, start as usual\n"
           "  --simulate       run on a simulated keyboard, whose memory is kept in\n"
           "                   $XDG_DATA_HOME/Taviro/simulated-keyboard.mem\n"
           "  -h, --help       this text\n"
           "\n"
           "Without --simulate the system's hidraw devices are used; VEXLO_HIDRAW_ROOT names a\n"
           "folder that replaces /sys and /dev.\n"
           "\n"
           "Exit code: 0, also when a running instance took over or a skin file is missing (then\n"
           "one line on standard error names it).\n";
}

} // namespace vexlo::ui
