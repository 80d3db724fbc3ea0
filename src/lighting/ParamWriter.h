#pragma once

#include "device/CommandStatus.h"
#include "lighting/LightingEdits.h"

namespace vexlo::device {
class DeviceLink;
}

namespace vexlo::lighting {

// Sends the writes of one lighting handler into the record of profile 0..2: CMD_BEGIN, one
// CMD_WRITE_PARAMS per write, CMD_END; nothing at all when writes is empty. Blocks for the
// exchanges. Returns 1, or the first failure (the writes after it are still sent).
device::CommandStatus SendParamWrites(device::DeviceLink& link, int profile, const LightingWrites& writes);

} // namespace vexlo::lighting
