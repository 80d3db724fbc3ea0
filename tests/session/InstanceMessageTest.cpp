// SPDX-License-Identifier: GPL-3.0-or-later
// What the running program reads from a connection to its single-instance socket: it waits
// for a whole message however the bytes arrive, refuses a focus report it cannot trust, and
// reads nothing past one message.
#include <gtest/gtest.h>

#include "session/FocusReport.h"
#include "session/InstanceMessage.h"

#include <vector>

namespace vexlo::session::test {
namespace {

using State = InstanceMessage::State;

// Both numbers go out high byte first, whatever the machine's own byte order: Plain(0x0401,
// 0x1234ABCD) gives the eight bytes 00 00 04 01 12 34 AB CD.
std::vector<std::uint8_t> Plain(std::uint32_t message, std::uint32_t tag)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t value : { message, tag })
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(std::uint8_t(value >> shift));
    return bytes;
}

// The vector is taken by value, so the caller's bytes stay as they are. The length is written as
// given and compared with nothing, which lets a case announce 0xFFFFFFFF bytes.
std::vector<std::uint8_t> WithLength(std::vector<std::uint8_t> bytes, std::uint32_t length)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(std::uint8_t(length >> shift));
    return bytes;
}

// length and body are independent: a case can announce more bytes than it carries. The body starts
// at offset 12, after message, tag and length.
std::vector<std::uint8_t> FocusReport(std::uint32_t length, std::vector<std::uint8_t> body)
{
    std::vector<std::uint8_t> bytes = WithLength(Plain(kFocusReportMessage, kFocusReportTag), length);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

TEST(InstanceMessage, EveryPrefixOfAMessageWaitsAndTheWholeOneReadsWithExtraBytesIgnored)
{
    FocusedWindow window;
    window.appId = "org.example.Editor";
    window.title = "notes.txt";
    window.executable = "editor";
    const std::vector<std::uint8_t> focus = EncodeFocusReport(window);
    const std::vector<std::uint8_t> plain = Plain(0x0401, 0x1234ABCD);

    // The loop stops one byte short of the whole message, so for the plain one it tries sizes 0 to
    // 7.
    for (const auto* whole : { &plain, &focus })
        for (std::size_t size = 0; size < whole->size(); ++size)
            EXPECT_EQ(ReadInstanceMessage(std::span(*whole).first(size)).state, State::Incomplete) << size;

    // Read as a length, these four bytes would be 0xFFFFFFFF, which the next test sees refused in
    // a focus report. State::Message shows that no length is read after a plain message.
    std::vector<std::uint8_t> plainAndMore = plain;
    plainAndMore.insert(plainAndMore.end(), { 0xFF, 0xFF, 0xFF, 0xFF });
    const InstanceMessage message = ReadInstanceMessage(plainAndMore);
    EXPECT_EQ(message.state, State::Message);
    EXPECT_EQ(message.message, 0x0401u);
    EXPECT_EQ(message.tag, 0x1234ABCDu);
    EXPECT_FALSE(message.focus);

    std::vector<std::uint8_t> focusAndMore = focus;
    focusAndMore.push_back(0x41);
    const InstanceMessage report = ReadInstanceMessage(focusAndMore);
    EXPECT_EQ(report.state, State::Message);
    EXPECT_EQ(report.message, kFocusReportMessage);
    // A fatal check, because the next line dereferences the optional.
    ASSERT_TRUE(report.focus);
    EXPECT_EQ(*report.focus, window);
}

TEST(InstanceMessage, FocusReportsWithALengthOverTheLimitOrABodyThatDoesNotDecodeAreRefused)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        State state;
    };
    // The limit itself is allowed and waits for its body, while one byte more is refused before
    // any body arrives. A body needs three zero-terminated texts: 'a' 0 'b' 0 holds only two, and
    // three bare zeros are three empty ones.
    const Case cases[] = {
        { "length over the limit", FocusReport(kMaxFocusReportBytes + 1, {}), State::Refused },
        { "length 0xFFFFFFFF", FocusReport(0xFFFFFFFF, {}), State::Refused },
        { "two texts", FocusReport(4, { 'a', 0, 'b', 0 }), State::Refused },
        { "text without its zero", FocusReport(6, { 'a', 0, 'b', 0, 'c', 'd' }), State::Refused },
        { "empty texts", FocusReport(3, { 0, 0, 0 }), State::Message },
        { "limit, body not yet there", FocusReport(kMaxFocusReportBytes, { 'a', 0 }), State::Incomplete },
        { "focus message, other tag", WithLength(Plain(kFocusReportMessage, 0), 3), State::Refused },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadInstanceMessage(c.bytes).state, c.state) << c.what;
}

} // namespace
} // namespace vexlo::session::test
