// SPDX-License-Identifier: GPL-3.0-or-later
// What another process sends to a served simulated keyboard: control lines on its control
// socket, and reports written to its event interface's node. Input: byte 0 odd puts both
// collections on one node (then the event node takes writes); the rest is lines, where a
// line starting with '>' is written to the event port as a report and any other is a
// control line. Every reply is "ok..." or "error ...", and the reports that come out on the
// event port carry the event interface's report id or, on a shared node, the command one.
#include "../FuzzCheck.h"
#include "device/Commands.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimControl.h"

#include <cstdlib>
#include <string_view>
#include <vector>

using namespace vexlo;

namespace {

constexpr uint8_t kEventReportId = 3;

using vexlo::fuzz::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    auto keyboard = sim::SimKeyboard::Create();
    keyboard->SetRecordRequests(false);
    const bool shared = (data[0] & 1) != 0;
    keyboard->SetNodeLayout(shared ? sim::SimNodeLayout::OneNode : sim::SimNodeLayout::TwoNodes);
    auto events = keyboard->OpenPort(sim::SimInterface::Event);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<uint8_t> report;
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line[0] == '>') {
            const std::string_view bytes = line.substr(1);
            const bool taken
                = events->Write(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
            Check(shared || !taken); // a node of the event interface alone takes no output report
        } else {
            const std::string reply = sim::ApplyControlLine(*keyboard, line);
            Check(reply.starts_with("ok") || reply.starts_with("error "));
        }
        while (events->Read(report, 0))
            Check(!report.empty()
                && (report[0] == kEventReportId || (shared && report[0] == device::kCommandReportId)));
    }
    return 0;
}
