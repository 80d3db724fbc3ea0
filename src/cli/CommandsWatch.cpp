// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/Commands.h"
#include "cli/EventWatch.h"

namespace vexlo::cli {

int RunWatch(CliContext& cli, std::span<const std::string> args)
{
    if (!args.empty())
        return UsageError(cli, "watch", "takes no arguments");
    EventWatch watch(cli);
    return watch.Run();
}

} // namespace vexlo::cli
