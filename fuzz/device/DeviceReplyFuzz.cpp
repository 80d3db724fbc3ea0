// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's replies are outside input: a damaged or hostile device answers the
// program's reads (status block, lighting records, macro area) with any bytes. The input is
// cut into 64-byte replies, read through the program's own device layer; the first byte
// answers the firmware question.
#include "ClientReads.h"
#include "ScriptedHid.h"

#include "device/DeviceLink.h"
#include "device/KeyboardModels.h"
#include "sim/SimDescriptors.h"

#include <cstdlib>

using namespace vexlo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::Script script;
    const std::span<const uint8_t> descriptor = sim::CommandReportDescriptor();
    script.descriptor.assign(descriptor.begin(), descriptor.end());
    for (size_t at = 1; at < size; at += device::kReportSize)
        script.reports.emplace_back(data + at, data + std::min(size, at + device::kReportSize));

    const std::string path = fuzz::ScriptedPath(1);
    fuzz::ScriptedBackend backend(path, std::move(script));
    device::DeviceLink link(backend);
    link.SetInterfaceWaitMs(0);
    if (!link.CommandDevice().Open(path, true, true))
        std::abort(); // the keyboard's own descriptor always opens
    link.SetKeyboardModel(device::kModel5004.vendorId, device::kModel5004.productId);
    link.SetKeyboardConnected(true);
    fuzz::ReadAsTheProgramDoes(link, (data[0] & 1) != 0);
    return 0;
}
