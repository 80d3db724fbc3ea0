#include "lighting/ParamWriter.h"

#include "device/CommandSet.h"

namespace vexlo::lighting {

device::CommandStatus SendParamWrites(device::DeviceLink& link, int profile, const LightingWrites& writes)
{
    if (writes.empty())
        return device::kCommandOk;
    device::CommandStatus result = device::kCommandOk;
    device::CmdBegin(link);
    for (const ParamWrite& write : writes) {
        const device::CommandStatus written
            = device::CmdWriteParams(link, ParamAddress(profile, write.offset), write.bytes);
        if (written != device::kCommandOk && result == device::kCommandOk)
            result = written;
    }
    device::CmdEnd(link);
    return result;
}

} // namespace vexlo::lighting
