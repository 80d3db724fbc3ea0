// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QStringList>
#include <vector>

namespace vexlo::ui {

// The switches of the command line, in the order given. "/Kill" and "/Start" are matched
// without regard to case ("--kill" and "--start" too); "--simulate" runs the program on
// a simulated keyboard; "--help" or "-h" asks for the usage text. Other arguments are
// ignored.
struct CommandLine {
    enum class Switch { Kill, Start };
    std::vector<Switch> switches;
    bool simulate = false;
    bool help = false;

    static CommandLine Parse(const QStringList& arguments); // without the program name
    // The usage text "--help" prints: every switch, the environment and the exit code.
    static const char* HelpText();
};

} // namespace vexlo::ui
