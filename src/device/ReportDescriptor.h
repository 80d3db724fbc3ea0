// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace vexlo::device {

// Why a report descriptor was refused. Every refusal leaves nothing half-built.
enum class DescriptorError : uint8_t {
    None,
    Empty, // no bytes at all
    Truncated, // an item's data runs past the end
    UnbalancedCollection, // End Collection without Collection, or a collection left open
    BadReportId, // report id 0, or data items with and without report ids mixed
    BadGlobalStack, // Pop without Push, or Push nested too deep
    TooDeep, // collections nested too deep
    ReportTooLong, // one report would exceed kMaxReportBytes
    NoCollection, // no top-level application collection
};

std::string_view DescriptorErrorName(DescriptorError error);

enum class ReportKind : uint8_t { Input, Output, Feature };

// A run of usages on one usage page, min..max inclusive (a single usage has min == max).
struct UsageSpan {
    uint16_t page = 0;
    uint16_t min = 0;
    uint16_t max = 0;
};

// One data main item (Input, Output or Feature) as it lies in its report.
// A button item is an array, or a variable of 1-bit fields; every other data item is a value.
struct HidField {
    ReportKind kind = ReportKind::Input;
    uint8_t reportId = 0; // 0 when the descriptor uses no report ids
    uint32_t bitOffset = 0; // from the first bit after the report id byte
    uint32_t bitSize = 0; // of one field
    uint32_t count = 0; // number of fields
    bool isArray = false;
    bool isButton = false;
    int64_t logicalMin = 0;
    int64_t logicalMax = 0;
    int64_t physicalMin = 0;
    int64_t physicalMax = 0;
    std::vector<UsageSpan> usages; // in declaration order; may be empty

    uint16_t UsagePage() const { return usages.empty() ? 0 : usages.front().page; }
    // Smallest and largest usage on UsagePage() (0 when there are none).
    uint16_t UsageMin() const;
    uint16_t UsageMax() const;
    // The usage of array index or variable field i (the last usage repeats for variables);
    // nullopt when an array index lies past the declared usages.
    std::optional<UsageSpan> UsageAt(uint32_t i) const;
};

// One top-level application collection and the reports that belong to it.
struct HidCollection {
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    std::vector<uint8_t> reportIds; // ids of the reports this collection uses (sorted)
    uint16_t inputReportByteLength = 0; // longest input report + 1 for the id byte; 0 if none
    uint16_t outputReportByteLength = 0;
    uint16_t featureReportByteLength = 0;
    std::vector<HidField> inputButtons;
    std::vector<HidField> inputValues;
};

// The capability figures the program reads from an opened interface.
struct HidCaps {
    uint16_t UsagePage = 0;
    uint16_t Usage = 0;
    uint16_t InputReportByteLength = 0;
    uint16_t OutputReportByteLength = 0;
    uint16_t FeatureReportByteLength = 0;
    uint16_t NumberInputButtonCaps = 0;
    uint16_t NumberInputValueCaps = 0;
};

// A parsed HID report descriptor: its top-level application collections in order.
class ReportDescriptor {
public:
    static constexpr std::size_t kMaxReportBytes = 16384;

    // Parses raw descriptor bytes. nullopt (and *error, when given) for a malformed,
    // truncated or empty descriptor; never reads outside bytes. Does not block.
    static std::optional<ReportDescriptor> Parse(
        std::span<const uint8_t> bytes, DescriptorError* error = nullptr);

    const std::vector<HidCollection>& Collections() const { return collections_; }

    // True when some data item carries a report id (then byte 0 of every report is the id).
    bool UsesReportIds() const { return usesReportIds_; }

    // Capabilities of collection `index` (all zero for an index out of range).
    HidCaps Capabilities(std::size_t index = 0) const;

private:
    std::vector<HidCollection> collections_;
    bool usesReportIds_ = false;
};

// Index of the top-level collection a device path names with "&colNN" (two hex or decimal
// digits, counted from 01, as enumerators write it); 0 when the path names none.
std::size_t CollectionIndexFromPath(std::string_view path);

// One decoded data item of an input report. A button item lists the active usages of its page
// in the report (in report order, only those inside usageMin..usageMax, at most
// MaxUsageListLength of them); a value item holds one usage's raw and scaled value (the
// scaled value is 0 when the logical or physical range does not allow scaling).
struct HidDataItem {
    bool isButton = false;
    uint8_t reportId = 0;
    uint16_t usagePage = 0;
    uint16_t usageMin = 0;
    uint16_t usageMax = 0; // equals usageMin for a value item
    std::vector<uint16_t> usages; // button items only
    uint32_t rawValue = 0;
    int32_t scaledValue = 0;
    bool set = false;
};

// Turns input reports of one collection into data items: one item per button item, then
// one item per value field. Holds no reference to the descriptor it was built from.
class InputReportDecoder {
public:
    InputReportDecoder() = default;
    explicit InputReportDecoder(const HidCollection& collection);

    // Decodes one report (byte 0 = report id, 0 without ids). Items of other report ids are
    // left unset. False when a value field lies past the end of the report.
    bool Unpack(std::span<const uint8_t> report);

    // First usage of the first item after Unpack; 0 when it is unset or has no usage active.
    uint16_t FirstUsage() const;

    const std::vector<HidDataItem>& Items() const { return items_; }

    // Number of usages that can be active at once on `page` in one input report.
    std::size_t MaxUsageListLength(uint16_t page) const;

private:
    struct ItemSource {
        std::size_t field = 0; // index into fields_
        uint32_t slot = 0; // field slot of a value item
    };
    std::vector<HidField> fields_;
    std::vector<ItemSource> sources_; // parallel to items_
    std::vector<HidDataItem> items_;
};

} // namespace vexlo::device
