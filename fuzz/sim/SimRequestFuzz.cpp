// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware model takes any output report: from the program, and through the hidraw tree
// from any process that writes to its socket.
#include "device/CommandProtocol.h"
#include "sim/SimKeyboard.h"

#include <algorithm>
#include <array>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vexlo;
    auto keyboard = sim::SimKeyboard::Create();
    keyboard->SetRecordRequests(false);
    auto port = keyboard->OpenPort(sim::SimInterface::Command);
    for (size_t at = 0; at < size; at += 65) {
        const size_t take = std::min<size_t>(65, size - at);
        std::vector<uint8_t> report(data + at, data + at + take);
        // The first byte steers: mostly a well-formed id and checksum, so commands are reached.
        const uint8_t steer = report[0];
        report.erase(report.begin());
        if (report.size() == device::kReportSize && (steer & 3) != 0) {
            report[0] = device::kCommandReportId;
            report[3] = static_cast<uint8_t>(report[3] % 20);
            device::StoreChecksum(
                std::span<uint8_t, device::kReportSize>(report.data(), device::kReportSize));
        }
        port->Write(report);
        std::vector<uint8_t> reply;
        while (port->Read(reply, 0)) { }
    }
    return 0;
}
