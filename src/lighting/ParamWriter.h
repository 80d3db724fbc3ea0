// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "device/CommandStatus.h"
#include "lighting/LightingEdits.h"

namespace vexlo::device {
class DeviceLink;
}

namespace vexlo::lighting {

// Sends the writes of one lighting handler into the record of profile 0..2, leaving out those
// whose bytes the keyboard is known to hold (DeviceLink::Known): CMD_BEGIN, one
// CMD_WRITE_PARAMS per write, CMD_END; nothing at all when no write is left. A refused
// CMD_BEGIN sends no write; a failed CMD_END is a failure, and a failure forgets what was
// written. Blocks for the exchanges. Returns 1, or the first failure.
device::CommandStatus SendParamWrites(device::DeviceLink& link, int profile, const LightingWrites& writes);

} // namespace vexlo::lighting
