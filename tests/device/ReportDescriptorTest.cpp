// SPDX-License-Identifier: GPL-3.0-or-later

#include "device/ReportDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vexlo::device;

namespace {

// The boot keyboard of the HID class definition: modifiers as 8 one-bit variables, a
// reserved byte, LED output, six key array slots.
const std::vector<uint8_t> kBootKeyboard
    = { 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x05, 0x07, 0x19, 0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01, 0x75,
          0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x01, 0x75, 0x08, 0x81, 0x01, 0x95, 0x05, 0x75, 0x01, 0x05,
          0x08, 0x19, 0x01, 0x29, 0x05, 0x91, 0x02, 0x95, 0x01, 0x75, 0x03, 0x91, 0x01, 0x95, 0x06, 0x75,
          0x08, 0x15, 0x00, 0x25, 0x65, 0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x81, 0x00, 0xC0 };

// The boot mouse: three buttons, padding, X and Y as signed 8-bit relative values, inside a
// physical collection.
const std::vector<uint8_t> kBootMouse = { 0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05,
    0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25, 0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01,
    0x75, 0x05, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95,
    0x02, 0x81, 0x06, 0xC0, 0xC0 };

// Consumer control with single usages as one-bit variables (volume up/down, mute,
// play/pause) and four bits of padding.
const std::vector<uint8_t> kConsumerBits
    = { 0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x25, 0x01, 0x09, 0xE9, 0x09, 0xEA, 0x09, 0xE2, 0x09,
          0xCD, 0x75, 0x01, 0x95, 0x04, 0x81, 0x02, 0x95, 0x04, 0x81, 0x01, 0xC0 };

// A composite keyboard interface: keyboard (id 1), consumer control carrying one 16-bit
// usage (id 2), and a vendor collection with 63-byte reports (id 4).
const std::vector<uint8_t> kComposite = { 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x07, 0x19,
    0xE0, 0x29, 0xE7, 0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x08, 0x81, 0x02, 0x95, 0x06, 0x75, 0x08,
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x19, 0x00, 0x2A, 0xFF, 0x00, 0x81, 0x00, 0xC0, 0x05, 0x0C, 0x09, 0x01,
    0xA1, 0x01, 0x85, 0x02, 0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00, 0x19, 0x00, 0x2A, 0xFF, 0xFF, 0x75,
    0x10, 0x95, 0x01, 0x81, 0x00, 0xC0, 0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04, 0x09, 0x01,
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08, 0x95, 0x3F, 0x81, 0x02, 0x09, 0x01, 0x91, 0x02, 0xC0 };

ReportDescriptor MustParse(const std::vector<uint8_t>& bytes)
{
    DescriptorError error = DescriptorError::None;
    auto rd = ReportDescriptor::Parse(bytes, &error);
    EXPECT_TRUE(rd.has_value()) << DescriptorErrorName(error);
    return rd.value_or(ReportDescriptor {});
}

} // namespace

TEST(ReportDescriptor, BootKeyboardCapabilitiesAndKeys)
{
    const ReportDescriptor rd = MustParse(kBootKeyboard);
    ASSERT_EQ(rd.Collections().size(), 1u);
    EXPECT_FALSE(rd.UsesReportIds());
    const HidCaps caps = rd.Capabilities();
    EXPECT_EQ(caps.UsagePage, 0x01);
    EXPECT_EQ(caps.Usage, 0x06);
    EXPECT_EQ(caps.InputReportByteLength, 9); // 8 data bytes + the id byte
    EXPECT_EQ(caps.OutputReportByteLength, 2); // 5 LED bits + 3 padding
    EXPECT_EQ(caps.NumberInputButtonCaps, 2);
    EXPECT_EQ(caps.NumberInputValueCaps, 0);

    InputReportDecoder decoder(rd.Collections()[0]);
    ASSERT_EQ(decoder.Items().size(), 2u);
    EXPECT_EQ(decoder.MaxUsageListLength(0x07), 14u);
    // Left shift held, then 'a' and 'b' in the key array; an empty slot (0) is no usage.
    const std::vector<uint8_t> report = { 0x00, 0x02, 0x00, 0x04, 0x05, 0x00, 0x00, 0x00, 0x00 };
    ASSERT_TRUE(decoder.Unpack(report));
    EXPECT_EQ(decoder.Items()[0].usages, (std::vector<uint16_t> { 0xE1 }));
    EXPECT_EQ(decoder.Items()[1].usages, (std::vector<uint16_t> { 0x04, 0x05 }));
    EXPECT_EQ(decoder.FirstUsage(), 0xE1);

    // Nothing pressed: every item set, no usage, first usage 0.
    ASSERT_TRUE(decoder.Unpack(std::vector<uint8_t>(9, 0)));
    EXPECT_TRUE(decoder.Items()[0].set);
    EXPECT_EQ(decoder.FirstUsage(), 0);
}

TEST(ReportDescriptor, BootMouseValuesAreSignedAndBoundsChecked)
{
    const ReportDescriptor rd = MustParse(kBootMouse);
    const HidCaps caps = rd.Capabilities();
    EXPECT_EQ(caps.UsagePage, 0x01);
    EXPECT_EQ(caps.Usage, 0x02);
    EXPECT_EQ(caps.InputReportByteLength, 4);
    EXPECT_EQ(caps.NumberInputButtonCaps, 1);
    EXPECT_EQ(caps.NumberInputValueCaps, 1);

    InputReportDecoder decoder(rd.Collections()[0]);
    ASSERT_EQ(decoder.Items().size(), 3u); // buttons, X, Y
    ASSERT_TRUE(decoder.Unpack(std::vector<uint8_t> { 0x00, 0x05, 0xFF, 0x02 }));
    EXPECT_EQ(decoder.Items()[0].usages, (std::vector<uint16_t> { 1, 3 }));
    EXPECT_EQ(decoder.Items()[1].usageMin, 0x30);
    EXPECT_EQ(decoder.Items()[1].rawValue, 0xFFu);
    EXPECT_EQ(decoder.Items()[1].scaledValue, -1);
    EXPECT_EQ(decoder.Items()[2].usageMin, 0x31);
    EXPECT_EQ(decoder.Items()[2].scaledValue, 2);

    // Y lies past a short report: the value cannot be read.
    EXPECT_FALSE(decoder.Unpack(std::vector<uint8_t> { 0x00, 0x05, 0xFF }));
    EXPECT_FALSE(decoder.Unpack({}));
}

TEST(ReportDescriptor, ConsumerControlSingleUsages)
{
    const ReportDescriptor rd = MustParse(kConsumerBits);
    EXPECT_EQ(rd.Capabilities().UsagePage, 0x0C);
    EXPECT_EQ(rd.Capabilities().Usage, 0x01);
    EXPECT_EQ(rd.Capabilities().InputReportByteLength, 2);
    InputReportDecoder decoder(rd.Collections()[0]);
    ASSERT_EQ(decoder.Items().size(), 1u);
    EXPECT_EQ(decoder.Items()[0].usageMin, 0xCD);
    EXPECT_EQ(decoder.Items()[0].usageMax, 0xEA);
    // Bits 1 and 3: volume down, play/pause. The padding bits mean nothing.
    ASSERT_TRUE(decoder.Unpack(std::vector<uint8_t> { 0x00, 0xFA }));
    EXPECT_EQ(decoder.Items()[0].usages, (std::vector<uint16_t> { 0xEA, 0xCD }));
    EXPECT_EQ(decoder.FirstUsage(), 0xEA);
}

TEST(ReportDescriptor, SeveralCollectionsWithReportIds)
{
    const ReportDescriptor rd = MustParse(kComposite);
    ASSERT_EQ(rd.Collections().size(), 3u);
    EXPECT_TRUE(rd.UsesReportIds());

    struct Expect {
        uint16_t page, usage, inLength, outLength;
        uint8_t id;
    };
    const Expect expect[] = { { 0x01, 0x06, 8, 0, 1 }, { 0x0C, 0x01, 3, 0, 2 }, { 0xFF1C, 0x92, 64, 64, 4 } };
    for (std::size_t i = 0; i < 3; ++i) {
        const HidCaps caps = rd.Capabilities(i);
        EXPECT_EQ(caps.UsagePage, expect[i].page) << i;
        EXPECT_EQ(caps.Usage, expect[i].usage) << i;
        EXPECT_EQ(caps.InputReportByteLength, expect[i].inLength) << i;
        EXPECT_EQ(caps.OutputReportByteLength, expect[i].outLength) << i;
        EXPECT_EQ(rd.Collections()[i].reportIds, std::vector<uint8_t> { expect[i].id }) << i;
    }
    EXPECT_EQ(rd.Capabilities(3).UsagePage, 0); // out of range: all zero

    // The consumer collection decodes its own report and ignores the keyboard's.
    InputReportDecoder consumer(rd.Collections()[1]);
    ASSERT_TRUE(consumer.Unpack(std::vector<uint8_t> { 0x02, 0x02, 0x04 }));
    EXPECT_EQ(consumer.FirstUsage(), 0x0402);
    ASSERT_TRUE(consumer.Unpack(std::vector<uint8_t> { 0x01, 0x00, 0x00, 0x04, 0, 0, 0, 0 }));
    EXPECT_FALSE(consumer.Items()[0].set);
    EXPECT_EQ(consumer.FirstUsage(), 0);

    // The vendor collection's input is 63 byte values.
    InputReportDecoder vendor(rd.Collections()[2]);
    EXPECT_EQ(vendor.Items().size(), 63u);
    std::vector<uint8_t> reply(64, 0);
    reply[0] = 4;
    reply[7] = 0xFE;
    ASSERT_TRUE(vendor.Unpack(reply));
    EXPECT_EQ(vendor.Items()[6].rawValue, 0xFEu);
    EXPECT_EQ(vendor.FirstUsage(), 0); // a value item carries no usage list
}

TEST(ReportDescriptor, CollectionIndexFromPath)
{
    EXPECT_EQ(CollectionIndexFromPath("/dev/hidraw3?vid_0C45&pid_5004&mi_01"), 0u);
    EXPECT_EQ(CollectionIndexFromPath("/dev/hidraw3?vid_0C45&pid_5004&mi_01&col01"), 0u);
    EXPECT_EQ(CollectionIndexFromPath("/dev/hidraw3?vid_0C45&pid_5004&mi_01&COL03"), 2u);
    EXPECT_EQ(CollectionIndexFromPath("x&colzz&col02"), 1u);
}

TEST(ReportDescriptor, MalformedDescriptorsAreRefused)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        DescriptorError error;
    };
    const Case cases[] = {
        { "empty", {}, DescriptorError::Empty },
        { "short item cut", { 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x26, 0xFF }, DescriptorError::Truncated },
        { "four-byte item cut", { 0x05, 0x01, 0x27, 0x01, 0x02 }, DescriptorError::Truncated },
        { "long item cut", { 0xFE, 0x10, 0x00, 0x01 }, DescriptorError::Truncated },
        { "long item header cut", { 0xFE, 0x10 }, DescriptorError::Truncated },
        { "end without collection", { 0x05, 0x01, 0xC0 }, DescriptorError::UnbalancedCollection },
        { "collection left open", { 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01 },
            DescriptorError::UnbalancedCollection },
        { "report id 0", { 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x00, 0xC0 },
            DescriptorError::BadReportId },
        { "ids mixed",
            { 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x09, 0x01, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x85, 0x02,
                0x09, 0x01, 0x81, 0x02, 0xC0 },
            DescriptorError::BadReportId },
        { "pop without push", { 0xB4, 0x05, 0x01 }, DescriptorError::BadGlobalStack },
        { "report too long",
            { 0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x09, 0x01, 0x76, 0xFF, 0xFF, 0x96, 0xFF, 0xFF, 0x81, 0x02,
                0xC0 },
            DescriptorError::ReportTooLong },
        { "no collection", { 0x05, 0x01, 0x09, 0x06, 0x75, 0x08 }, DescriptorError::NoCollection },
        { "physical collection only", { 0x05, 0x01, 0xA1, 0x00, 0xC0 }, DescriptorError::NoCollection },
    };
    for (const Case& c : cases) {
        DescriptorError error = DescriptorError::None;
        EXPECT_FALSE(ReportDescriptor::Parse(c.bytes, &error).has_value()) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }

    // A descriptor cut inside its first collection is refused; a cut inside a later one
    // leaves only the collections that were complete.
    for (std::size_t n = 0; n < kComposite.size(); ++n) {
        const auto rd = ReportDescriptor::Parse(std::span(kComposite.data(), n));
        if (n < 41) {
            EXPECT_FALSE(rd.has_value()) << n;
        } else if (rd) {
            EXPECT_EQ(rd->Collections().size(), n < 68 ? 1u : 2u) << n;
        }
    }

    // Deep nesting is refused rather than followed.
    std::vector<uint8_t> deep = { 0x05, 0x01, 0x09, 0x06 };
    for (int i = 0; i < 100; ++i)
        deep.insert(deep.end(), { 0xA1, 0x01 });
    for (int i = 0; i < 100; ++i)
        deep.push_back(0xC0);
    DescriptorError error = DescriptorError::None;
    EXPECT_FALSE(ReportDescriptor::Parse(deep, &error).has_value());
    EXPECT_EQ(error, DescriptorError::TooDeep);
}

TEST(ReportDescriptor, LongItemsAndPushPopAreFollowed)
{
    // A long item is skipped; Push/Pop restore the usage page for the second collection.
    const std::vector<uint8_t> bytes = { 0xFE, 0x02, 0x10, 0xAA, 0xBB, // long item, two data bytes
        0x05, 0x0C, 0xA4, 0x06, 0x1C, 0xFF, // page 0x0C, push, page 0xFF1C
        0x09, 0x92, 0xA1, 0x01, 0xC0, 0xB4, // vendor collection, pop
        0x09, 0x01, 0xA1, 0x01, 0xC0 }; // consumer collection
    const ReportDescriptor rd = MustParse(bytes);
    ASSERT_EQ(rd.Collections().size(), 2u);
    EXPECT_EQ(rd.Capabilities(0).UsagePage, 0xFF1C);
    EXPECT_EQ(rd.Capabilities(1).UsagePage, 0x0C);
    EXPECT_EQ(rd.Capabilities(1).InputReportByteLength, 0); // no input at all
}
