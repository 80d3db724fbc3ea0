// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/Commands.h"
#include "cli/EventWatch.h"

namespace vexlo::cli {

int RunWatch(CliContext& cli, std::span<const std::string> args)
{
    if (const int usage = NoArguments(cli, "watch", args); usage != kExitDone)
        return usage;
    EventWatch watch(cli);
    return watch.Run();
}

} // namespace vexlo::cli
