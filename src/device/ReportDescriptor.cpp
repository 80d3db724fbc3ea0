// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/ReportDescriptor.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vexlo::device {

namespace {

constexpr std::size_t kMaxCollectionDepth = 64;
constexpr std::size_t kMaxGlobalStack = 32;
constexpr std::size_t kMaxLocalUsages = 4096;
constexpr uint64_t kMaxReportBits = ReportDescriptor::kMaxReportBytes * 8;

// Item types and tags of the short item prefix byte.
constexpr uint8_t kTypeMain = 0;
constexpr uint8_t kTypeGlobal = 1;
constexpr uint8_t kTypeLocal = 2;
constexpr uint8_t kLongItemPrefix = 0xFE;

constexpr uint8_t kMainInput = 0x8;
constexpr uint8_t kMainOutput = 0x9;
constexpr uint8_t kMainCollection = 0xA;
constexpr uint8_t kMainFeature = 0xB;
constexpr uint8_t kMainEndCollection = 0xC;

constexpr uint8_t kGlobalUsagePage = 0x0;
constexpr uint8_t kGlobalLogicalMin = 0x1;
constexpr uint8_t kGlobalLogicalMax = 0x2;
constexpr uint8_t kGlobalPhysicalMin = 0x3;
constexpr uint8_t kGlobalPhysicalMax = 0x4;
constexpr uint8_t kGlobalReportSize = 0x7;
constexpr uint8_t kGlobalReportId = 0x8;
constexpr uint8_t kGlobalReportCount = 0x9;
constexpr uint8_t kGlobalPush = 0xA;
constexpr uint8_t kGlobalPop = 0xB;

constexpr uint8_t kLocalUsage = 0x0;
constexpr uint8_t kLocalUsageMin = 0x1;
constexpr uint8_t kLocalUsageMax = 0x2;

constexpr uint32_t kMainFlagConstant = 0x01;
constexpr uint32_t kMainFlagVariable = 0x02;
constexpr uint32_t kCollectionApplication = 0x01;

struct GlobalState {
    uint16_t usagePage = 0;
    int64_t logicalMin = 0;
    int64_t logicalMax = 0;
    uint8_t logicalMinSize = 0;
    uint8_t logicalMaxSize = 0;
    int64_t physicalMin = 0;
    int64_t physicalMax = 0;
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

// A usage as declared; `extended` usages carry their own page (4-byte data).
struct PendingUsage {
    uint32_t min = 0;
    uint32_t max = 0;
    bool extended = false;
};

struct LocalState {
    std::vector<PendingUsage> usages;
    std::optional<uint32_t> usageMin;
    bool usageMinExtended = false;
    std::optional<uint32_t> usageMax;
    bool usageMaxExtended = false;

    void AddUsage(PendingUsage usage)
    {
        if (usages.size() < kMaxLocalUsages)
            usages.push_back(usage);
    }
};

uint32_t Unsigned(std::span<const uint8_t> data)
{
    uint32_t v = 0;
    for (std::size_t i = 0; i < data.size(); ++i)
        v |= static_cast<uint32_t>(data[i]) << (8 * i);
    return v;
}

int64_t Signed(std::span<const uint8_t> data)
{
    const uint32_t v = Unsigned(data);
    switch (data.size()) {
    case 1:
        return static_cast<int8_t>(v);
    case 2:
        return static_cast<int16_t>(v);
    case 4:
        return static_cast<int32_t>(v);
    default:
        return 0;
    }
}

int64_t AsUnsigned(int64_t v, uint8_t size)
{
    switch (size) {
    case 1:
        return v & 0xFF;
    case 2:
        return v & 0xFFFF;
    case 4:
        return v & 0xFFFFFFFF;
    default:
        return v;
    }
}

// Resolves the declared usages to spans on pages; 1-2 byte usages take the page in force
// when their main item comes.
std::vector<UsageSpan> ResolveUsages(const LocalState& local, uint16_t usagePage)
{
    std::vector<UsageSpan> spans;
    for (const PendingUsage& u : local.usages) {
        const uint16_t page = u.extended ? static_cast<uint16_t>(u.min >> 16) : usagePage;
        uint16_t lo = static_cast<uint16_t>(u.min & 0xFFFF);
        uint16_t hi = static_cast<uint16_t>(u.max & 0xFFFF);
        if (hi < lo)
            std::swap(lo, hi);
        spans.push_back({ page, lo, hi });
    }
    return spans;
}

class Parser {
public:
    explicit Parser(std::span<const uint8_t> bytes)
        : bytes_(bytes)
    {
    }

    DescriptorError Run(std::vector<HidCollection>& collections, bool& usesIds);

private:
    DescriptorError Main(uint8_t tag, std::span<const uint8_t> data);
    DescriptorError Global(uint8_t tag, std::span<const uint8_t> data);
    void Local(uint8_t tag, std::span<const uint8_t> data);
    DescriptorError DataItem(ReportKind kind, uint32_t flags);
    void FinishLocalRange();

    std::span<const uint8_t> bytes_;
    GlobalState global_;
    std::vector<GlobalState> stack_;
    LocalState local_;
    std::size_t depth_ = 0;
    std::optional<std::size_t> top_; // index of the open top-level application collection
    std::vector<HidCollection> collections_;
    std::array<std::array<uint64_t, 256>, 3> reportBits_ {}; // [kind][report id]
    bool sawIdZero_ = false;
    bool sawIds_ = false;
};

void Parser::FinishLocalRange()
{
    if (local_.usageMin && local_.usageMax) {
        PendingUsage u { *local_.usageMin, *local_.usageMax, local_.usageMinExtended };
        if (u.extended) // an extended maximum without page takes the minimum's page
            u.max = (u.min & 0xFFFF0000u) | (u.max & 0xFFFF);
        local_.AddUsage(u);
        local_.usageMin.reset();
        local_.usageMax.reset();
    }
}

void Parser::Local(uint8_t tag, std::span<const uint8_t> data)
{
    const uint32_t v = Unsigned(data);
    const bool extended = data.size() == 4;
    switch (tag) {
    case kLocalUsage:
        local_.AddUsage({ v, v, extended });
        break;
    case kLocalUsageMin:
        local_.usageMin = v;
        local_.usageMinExtended = extended;
        FinishLocalRange();
        break;
    case kLocalUsageMax:
        local_.usageMax = v;
        local_.usageMaxExtended = extended;
        FinishLocalRange();
        break;
    default:
        break; // designators, strings, delimiters: nothing the program reads
    }
}

DescriptorError Parser::Global(uint8_t tag, std::span<const uint8_t> data)
{
    switch (tag) {
    case kGlobalUsagePage:
        global_.usagePage = static_cast<uint16_t>(Unsigned(data));
        break;
    case kGlobalLogicalMin:
        global_.logicalMin = Signed(data);
        global_.logicalMinSize = static_cast<uint8_t>(data.size());
        break;
    case kGlobalLogicalMax:
        global_.logicalMax = Signed(data);
        global_.logicalMaxSize = static_cast<uint8_t>(data.size());
        break;
    case kGlobalPhysicalMin:
        global_.physicalMin = Signed(data);
        break;
    case kGlobalPhysicalMax:
        global_.physicalMax = Signed(data);
        break;
    case kGlobalReportSize:
        global_.reportSize = Unsigned(data);
        break;
    case kGlobalReportCount:
        global_.reportCount = Unsigned(data);
        break;
    case kGlobalReportId: {
        const uint32_t id = Unsigned(data);
        if (id == 0 || id > 255)
            return DescriptorError::BadReportId;
        global_.reportId = static_cast<uint8_t>(id);
        break;
    }
    case kGlobalPush:
        if (stack_.size() >= kMaxGlobalStack)
            return DescriptorError::BadGlobalStack;
        stack_.push_back(global_);
        break;
    case kGlobalPop:
        if (stack_.empty())
            return DescriptorError::BadGlobalStack;
        global_ = stack_.back();
        stack_.pop_back();
        break;
    default:
        break; // unit, unit exponent, reserved
    }
    return DescriptorError::None;
}

DescriptorError Parser::DataItem(ReportKind kind, uint32_t flags)
{
    const uint64_t size = global_.reportSize;
    const uint64_t count = global_.reportCount;
    if (size > kMaxReportBits || count > kMaxReportBits)
        return DescriptorError::ReportTooLong;
    const uint64_t bits = size * count;
    const uint8_t id = global_.reportId;
    (id == 0 ? sawIdZero_ : sawIds_) = true;
    if (sawIdZero_ && sawIds_)
        return DescriptorError::BadReportId;

    uint64_t& total = reportBits_[static_cast<std::size_t>(kind)][id];
    const uint64_t offset = total;
    total += bits;
    if (total > kMaxReportBits)
        return DescriptorError::ReportTooLong;
    if (!top_)
        return DescriptorError::None; // outside every application collection: only takes room

    HidCollection& col = collections_[*top_];
    if (std::find(col.reportIds.begin(), col.reportIds.end(), id) == col.reportIds.end())
        col.reportIds.insert(std::upper_bound(col.reportIds.begin(), col.reportIds.end(), id), id);

    if (kind != ReportKind::Input || (flags & kMainFlagConstant) || bits == 0 || local_.usages.empty())
        return DescriptorError::None; // padding, or data the program never decodes

    HidField field;
    field.kind = kind;
    field.reportId = id;
    field.bitOffset = static_cast<uint32_t>(offset);
    field.bitSize = static_cast<uint32_t>(size);
    field.count = static_cast<uint32_t>(count);
    field.isArray = (flags & kMainFlagVariable) == 0;
    field.isButton = field.isArray || size == 1;
    field.logicalMin = global_.logicalMin;
    field.logicalMax = global_.logicalMax;
    if (field.logicalMax < field.logicalMin) {
        // Ranges written without room for a sign bit (0..255 in one byte) are unsigned.
        field.logicalMin = AsUnsigned(field.logicalMin, global_.logicalMinSize);
        field.logicalMax = AsUnsigned(field.logicalMax, global_.logicalMaxSize);
    }
    field.physicalMin = global_.physicalMin;
    field.physicalMax = global_.physicalMax;
    field.usages = ResolveUsages(local_, global_.usagePage);
    (field.isButton ? col.inputButtons : col.inputValues).push_back(std::move(field));
    return DescriptorError::None;
}

DescriptorError Parser::Main(uint8_t tag, std::span<const uint8_t> data)
{
    DescriptorError result = DescriptorError::None;
    switch (tag) {
    case kMainInput:
        result = DataItem(ReportKind::Input, Unsigned(data));
        break;
    case kMainOutput:
        result = DataItem(ReportKind::Output, Unsigned(data));
        break;
    case kMainFeature:
        result = DataItem(ReportKind::Feature, Unsigned(data));
        break;
    case kMainCollection:
        if (depth_ >= kMaxCollectionDepth)
            return DescriptorError::TooDeep;
        if (depth_ == 0 && Unsigned(data) == kCollectionApplication) {
            HidCollection col;
            const std::vector<UsageSpan> usages = ResolveUsages(local_, global_.usagePage);
            if (!usages.empty()) {
                col.usagePage = usages.front().page;
                col.usage = usages.front().min;
            }
            top_ = collections_.size();
            collections_.push_back(std::move(col));
        }
        ++depth_;
        break;
    case kMainEndCollection:
        if (depth_ == 0)
            return DescriptorError::UnbalancedCollection;
        if (--depth_ == 0)
            top_.reset();
        break;
    default:
        break;
    }
    local_ = LocalState {};
    return result;
}

DescriptorError Parser::Run(std::vector<HidCollection>& collections, bool& usesIds)
{
    if (bytes_.empty())
        return DescriptorError::Empty;
    std::size_t pos = 0;
    while (pos < bytes_.size()) {
        const uint8_t prefix = bytes_[pos];
        if (prefix == kLongItemPrefix) {
            if (bytes_.size() - pos < 3)
                return DescriptorError::Truncated;
            const std::size_t length = bytes_[pos + 1];
            if (bytes_.size() - pos - 3 < length)
                return DescriptorError::Truncated;
            pos += 3 + length; // long items carry nothing the program uses
            continue;
        }
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (bytes_.size() - pos - 1 < size)
            return DescriptorError::Truncated;
        const std::span<const uint8_t> data = bytes_.subspan(pos + 1, size);
        const uint8_t type = (prefix >> 2) & 3;
        const uint8_t tag = prefix >> 4;
        pos += 1 + size;

        DescriptorError error = DescriptorError::None;
        if (type == kTypeMain)
            error = Main(tag, data);
        else if (type == kTypeGlobal)
            error = Global(tag, data);
        else if (type == kTypeLocal)
            Local(tag, data);
        if (error != DescriptorError::None)
            return error;
    }
    if (depth_ != 0)
        return DescriptorError::UnbalancedCollection;
    if (collections_.empty())
        return DescriptorError::NoCollection;

    auto byteLength = [this](const HidCollection& col, ReportKind kind) -> uint16_t {
        uint64_t longest = 0;
        for (uint8_t id : col.reportIds)
            longest = std::max(longest, reportBits_[static_cast<std::size_t>(kind)][id]);
        return longest == 0 ? 0 : static_cast<uint16_t>((longest + 7) / 8 + 1);
    };
    for (HidCollection& col : collections_) {
        col.inputReportByteLength = byteLength(col, ReportKind::Input);
        col.outputReportByteLength = byteLength(col, ReportKind::Output);
        col.featureReportByteLength = byteLength(col, ReportKind::Feature);
    }
    collections = std::move(collections_);
    usesIds = sawIds_;
    return DescriptorError::None;
}

} // namespace

std::string_view DescriptorErrorName(DescriptorError error)
{
    switch (error) {
    case DescriptorError::None:
        return "none";
    case DescriptorError::Empty:
        return "empty descriptor";
    case DescriptorError::Truncated:
        return "item runs past the end";
    case DescriptorError::UnbalancedCollection:
        return "unbalanced collection";
    case DescriptorError::BadReportId:
        return "bad report id";
    case DescriptorError::BadGlobalStack:
        return "bad push/pop";
    case DescriptorError::TooDeep:
        return "collections nested too deep";
    case DescriptorError::ReportTooLong:
        return "report too long";
    case DescriptorError::NoCollection:
        return "no application collection";
    }
    return "unknown";
}

uint16_t HidField::UsageMin() const
{
    uint16_t m = 0xFFFF;
    bool any = false;
    for (const UsageSpan& u : usages)
        if (u.page == UsagePage()) {
            m = std::min(m, u.min);
            any = true;
        }
    return any ? m : 0;
}

uint16_t HidField::UsageMax() const
{
    uint16_t m = 0;
    for (const UsageSpan& u : usages)
        if (u.page == UsagePage())
            m = std::max(m, u.max);
    return m;
}

std::optional<UsageSpan> HidField::UsageAt(uint32_t i) const
{
    uint64_t index = i;
    for (const UsageSpan& u : usages) {
        const uint64_t n = static_cast<uint64_t>(u.max) - u.min + 1;
        if (index < n) {
            const uint16_t usage = static_cast<uint16_t>(u.min + index);
            return UsageSpan { u.page, usage, usage };
        }
        index -= n;
    }
    if (isArray || usages.empty())
        return std::nullopt;
    return UsageSpan { usages.back().page, usages.back().max, usages.back().max };
}

std::optional<ReportDescriptor> ReportDescriptor::Parse(
    std::span<const uint8_t> bytes, DescriptorError* error)
{
    ReportDescriptor rd;
    Parser parser(bytes);
    const DescriptorError result = parser.Run(rd.collections_, rd.usesReportIds_);
    if (error)
        *error = result;
    if (result != DescriptorError::None)
        return std::nullopt;
    return rd;
}

HidCaps ReportDescriptor::Capabilities(std::size_t index) const
{
    HidCaps caps;
    if (index >= collections_.size())
        return caps;
    const HidCollection& col = collections_[index];
    caps.UsagePage = col.usagePage;
    caps.Usage = col.usage;
    caps.InputReportByteLength = col.inputReportByteLength;
    caps.OutputReportByteLength = col.outputReportByteLength;
    caps.FeatureReportByteLength = col.featureReportByteLength;
    caps.NumberInputButtonCaps
        = static_cast<uint16_t>(std::min<std::size_t>(col.inputButtons.size(), 0xFFFF));
    caps.NumberInputValueCaps = static_cast<uint16_t>(std::min<std::size_t>(col.inputValues.size(), 0xFFFF));
    return caps;
}

std::size_t CollectionIndexFromPath(std::string_view path)
{
    for (std::size_t i = 0; i + 6 <= path.size(); ++i) {
        if (path[i] != '&' || std::tolower(static_cast<unsigned char>(path[i + 1])) != 'c'
            || std::tolower(static_cast<unsigned char>(path[i + 2])) != 'o'
            || std::tolower(static_cast<unsigned char>(path[i + 3])) != 'l')
            continue;
        const auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        };
        const int hi = hex(path[i + 4]);
        const int lo = hex(path[i + 5]);
        if (hi < 0 || lo < 0)
            continue;
        const int n = hi * 16 + lo;
        return n > 0 ? static_cast<std::size_t>(n - 1) : 0;
    }
    return 0;
}

} // namespace vexlo::device
