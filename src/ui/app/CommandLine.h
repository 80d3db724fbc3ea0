#pragma once
#include <QStringList>
#include <vector>

namespace vexlo::ui {

// The switches of the command line, in the order given. "/Kill" and "/Start" are matched
// without regard to case ("--kill" and "--start" too); "--simulate" runs the program on
// a simulated keyboard. Other arguments are ignored.
struct CommandLine {
    enum class Switch { Kill, Start };
    std::vector<Switch> switches;
    bool simulate = false;

    static CommandLine Parse(const QStringList& arguments); // without the program name
};

} // namespace vexlo::ui
