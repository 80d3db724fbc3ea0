// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the report-descriptor parser, then decodes the same bytes as an
// input report of every collection found.
#include "device/ReportDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vexlo::device;
    const std::span<const uint8_t> bytes(data, size);
    const auto rd = ReportDescriptor::Parse(bytes);
    if (!rd)
        return 0;
    for (std::size_t i = 0; i < rd->Collections().size(); ++i) {
        (void)rd->Capabilities(i);
        InputReportDecoder decoder(rd->Collections()[i]);
        const std::size_t length = rd->Collections()[i].inputReportByteLength;
        (void)decoder.Unpack(bytes.first(size < length ? size : length));
        (void)decoder.Unpack(bytes);
        (void)decoder.FirstUsage();
    }
    return 0;
}
