// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/ReportDescriptor.h"

#include <algorithm>
#include <map>

namespace vexlo::device {

namespace {

// A hostile descriptor could otherwise ask for millions of decoded value items.
constexpr std::size_t kMaxDecodedItems = 65536;

// Reads `size` bits (at most 32 are kept) at `bit` counted from byte 1 of the report;
// nullopt when the field does not lie wholly inside the report.
std::optional<uint32_t> ReadBits(std::span<const uint8_t> report, uint64_t bit, uint32_t size)
{
    const uint64_t available = (report.size() - 1) * 8ull;
    if (bit + size > available)
        return std::nullopt;
    const uint32_t keep = std::min<uint32_t>(size, 32);
    uint32_t v = 0;
    for (uint32_t i = 0; i < keep; ++i) {
        const uint64_t b = bit + i;
        if (report[1 + b / 8] & (1u << (b % 8)))
            v |= 1u << i;
    }
    return v;
}

int64_t SignExtend(uint32_t raw, uint32_t size)
{
    if (size == 0 || size >= 32)
        return static_cast<int32_t>(raw);
    const uint32_t sign = 1u << (size - 1);
    return (raw & sign) ? static_cast<int64_t>(raw) - (int64_t { 1 } << size) : raw;
}

// Active usages of one button field of a report, appended to `out` in field order.
void ActiveUsages(const HidField& f, std::span<const uint8_t> report, std::vector<UsageSpan>& out)
{
    for (uint32_t slot = 0; slot < f.count; ++slot) {
        const uint64_t bit = f.bitOffset + static_cast<uint64_t>(slot) * f.bitSize;
        const std::optional<uint32_t> raw = ReadBits(report, bit, f.bitSize);
        if (!raw)
            return; // the rest of the field lies past the report: nothing active there
        std::optional<UsageSpan> usage;
        if (f.isArray) {
            const int64_t v = f.logicalMin < 0 ? SignExtend(*raw, f.bitSize) : *raw;
            if (v < f.logicalMin || v > f.logicalMax)
                continue;
            usage = f.UsageAt(static_cast<uint32_t>(v - f.logicalMin));
        } else if (*raw != 0) {
            usage = f.UsageAt(slot);
        }
        if (usage && usage->min != 0)
            out.push_back(*usage);
    }
}

} // namespace

InputReportDecoder::InputReportDecoder(const HidCollection& collection)
{
    fields_ = collection.inputButtons;
    fields_.insert(fields_.end(), collection.inputValues.begin(), collection.inputValues.end());
    for (std::size_t f = 0; f < fields_.size() && items_.size() < kMaxDecodedItems; ++f) {
        const HidField& field = fields_[f];
        HidDataItem item;
        item.isButton = field.isButton;
        item.reportId = field.reportId;
        item.usagePage = field.UsagePage();
        if (field.isButton) {
            item.usageMin = field.UsageMin();
            item.usageMax = field.UsageMax();
            items_.push_back(item);
            sources_.push_back({ f, 0 });
            continue;
        }
        for (uint32_t slot = 0; slot < field.count && items_.size() < kMaxDecodedItems; ++slot) {
            const std::optional<UsageSpan> usage = field.UsageAt(slot);
            item.usagePage = usage ? usage->page : 0;
            item.usageMin = item.usageMax = usage ? usage->min : 0;
            items_.push_back(item);
            sources_.push_back({ f, slot });
        }
    }
}

std::size_t InputReportDecoder::MaxUsageListLength(uint16_t page) const
{
    std::size_t n = 0;
    for (const HidField& f : fields_)
        if (f.isButton && f.UsagePage() == page)
            n += f.count;
    return n;
}

bool InputReportDecoder::Unpack(std::span<const uint8_t> report)
{
    for (HidDataItem& item : items_) {
        item.set = false;
        item.usages.clear();
        item.rawValue = 0;
        item.scaledValue = 0;
    }
    if (report.empty())
        return false;
    const uint8_t id = report[0];

    // Active usages per page of this report, gathered once for all button items.
    std::map<uint16_t, std::vector<UsageSpan>> active;
    std::map<uint16_t, std::size_t> limit;
    for (const HidField& f : fields_)
        if (f.isButton && f.reportId == id && !active.count(f.UsagePage())) {
            std::vector<UsageSpan>& list = active[f.UsagePage()];
            for (const HidField& g : fields_)
                if (g.isButton && g.reportId == id && g.UsagePage() == f.UsagePage())
                    ActiveUsages(g, report, list);
            limit[f.UsagePage()] = MaxUsageListLength(f.UsagePage());
        }

    for (std::size_t i = 0; i < items_.size(); ++i) {
        HidDataItem& item = items_[i];
        if (item.reportId != id)
            continue;
        const HidField& f = fields_[sources_[i].field];
        if (item.isButton) {
            for (const UsageSpan& u : active[item.usagePage]) {
                if (item.usages.size() >= limit[item.usagePage])
                    break;
                if (u.page == item.usagePage && u.min >= item.usageMin && u.min <= item.usageMax)
                    item.usages.push_back(u.min);
            }
            item.set = true;
            continue;
        }
        const uint64_t bit = f.bitOffset + static_cast<uint64_t>(sources_[i].slot) * f.bitSize;
        const std::optional<uint32_t> raw = ReadBits(report, bit, f.bitSize);
        if (!raw)
            return false;
        item.rawValue = *raw;
        const int64_t value = f.logicalMin < 0 ? SignExtend(*raw, f.bitSize) : *raw;
        int64_t pmin = f.physicalMin;
        int64_t pmax = f.physicalMax;
        if (pmin == 0 && pmax == 0) {
            pmin = f.logicalMin;
            pmax = f.logicalMax;
        }
        if (f.logicalMax > f.logicalMin && value >= f.logicalMin && value <= f.logicalMax) {
            const double scaled = static_cast<double>(pmin)
                + static_cast<double>(value - f.logicalMin) * static_cast<double>(pmax - pmin)
                    / static_cast<double>(f.logicalMax - f.logicalMin);
            item.scaledValue = static_cast<int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
        }
        item.set = true;
    }
    return true;
}

uint16_t InputReportDecoder::FirstUsage() const
{
    if (items_.empty() || !items_.front().set || items_.front().usages.empty())
        return 0;
    return items_.front().usages.front();
}

} // namespace vexlo::device
