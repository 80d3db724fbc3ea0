// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/CommandInterfaceCheck.h"

#include "device/Commands.h"
#include "device/KeyboardModels.h"

#include <algorithm>
#include <cstdio>

namespace vexlo::device {

namespace {

std::string Hex4(uint16_t v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", v);
    return buf;
}

std::string ReportIds(const HidCollection& collection)
{
    std::string text;
    for (const uint8_t id : collection.reportIds)
        text += (text.empty() ? "" : ", ") + std::to_string(id);
    return text;
}

} // namespace

std::string DescribeUsage(uint16_t usagePage, uint16_t usage)
{
    return Hex4(usagePage) + ":" + Hex4(usage);
}

bool IsExpectedCommandCollection(const HidCollection& collection)
{
    return CommandCollectionMismatch(collection).empty();
}

std::string DescribeCollection(const HidCollection& collection)
{
    std::string text = DescribeUsage(collection.usagePage, collection.usage);
    std::string details;
    const auto add = [&details](const std::string& part) { details += (details.empty() ? "" : ", ") + part; };
    if (!collection.reportIds.empty())
        add(std::string(collection.reportIds.size() > 1 ? "report ids " : "report id ")
            + ReportIds(collection));
    if (collection.inputReportByteLength > 0)
        add("input " + std::to_string(collection.inputReportByteLength) + " bytes");
    if (collection.outputReportByteLength > 0)
        add("output " + std::to_string(collection.outputReportByteLength) + " bytes");
    return details.empty() ? text : text + " (" + details + ")";
}

std::string CommandCollectionMismatch(const HidCollection& collection)
{
    std::vector<std::string> parts;
    if (collection.usagePage != kCommandUsagePage || collection.usage != kCommandUsage)
        parts.push_back("collection " + Hex4(collection.usagePage) + ":" + Hex4(collection.usage)
            + " instead of " + Hex4(kCommandUsagePage) + ":" + Hex4(kCommandUsage));
    const bool rightId = collection.reportIds.size() == 1 && collection.reportIds.front() == kCommandReportId;
    if (!rightId)
        parts.push_back((collection.reportIds.empty() ? std::string("no report id")
                                                      : "report id " + ReportIds(collection))
            + " instead of " + std::to_string(kCommandReportId));
    const auto length = [&parts](const char* kind, uint16_t bytes) {
        if (bytes != kReportSize)
            parts.push_back((bytes == 0 ? std::string("no ") + kind + " reports"
                                        : std::to_string(bytes) + "-byte " + kind + " reports")
                + " instead of " + std::to_string(kReportSize) + "-byte ones");
    };
    length("input", collection.inputReportByteLength);
    length("output", collection.outputReportByteLength);
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return text;
}

} // namespace vexlo::device
