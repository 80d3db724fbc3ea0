// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <iosfwd>
#include <span>
#include <string>

namespace vexlo::cli {

// Runs vexloctl with the arguments after the program name; data goes to out, errors and
// the trace to err. Returns the exit code.
int RunCli(std::span<const std::string> arguments, std::ostream& out, std::ostream& err);

// The general help text (what --help prints).
std::string GeneralHelp();

} // namespace vexlo::cli
