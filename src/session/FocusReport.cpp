// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/FocusReport.h"

#include "session/BigEndian.h"

#include <algorithm>
#include <string>

namespace vexlo::session {

namespace {

// Packs three texts of a focused window into one message with a length in its header, and unpacks
// them again. A receiver first gives the header to FocusReportBodyLength to learn how many bytes
// follow, then gives those bytes to DecodeFocusReportBody. Both sides rely on the same order of
// texts; the window's instance and pid are not carried and come out at their defaults.
constexpr std::size_t kTextCount = 3;

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

} // namespace

std::vector<std::uint8_t> EncodeFocusReport(const FocusedWindow& window)
{
    // 8192 / 3 is 2730, less one for the zero byte: 2729. Three full texts then make 8190 bytes,
    // within the limit the header check accepts.
    const std::size_t perText = kMaxFocusReportBytes / kTextCount - 1;
    std::vector<std::uint8_t> body;
    for (const std::string* text : { &window.appId, &window.title, &window.executable }) {
        // A zero byte left inside a text would end it early for the decoder and shift the texts
        // after it.
        const std::string cut = BoundFocusText(std::string_view(*text).substr(0, text->find('\0')), perText);
        body.insert(body.end(), cut.begin(), cut.end());
        body.push_back(0);
    }
    std::vector<std::uint8_t> message;
    PutBigEndian(message, kFocusReportMessage);
    PutBigEndian(message, kFocusReportTag);
    PutBigEndian(message, std::uint32_t(body.size()));
    message.insert(message.end(), body.begin(), body.end());
    return message;
}

std::optional<std::uint32_t> FocusReportBodyLength(std::span<const std::uint8_t> header)
{
    // The size is tested first, so the reads at 0, 4 and 8 stay inside the header.
    if (header.size() < kFocusReportHeaderBytes || BigEndianAt(header, 0) != kFocusReportMessage
        || BigEndianAt(header, 4) != kFocusReportTag)
        return std::nullopt;
    const std::uint32_t length = BigEndianAt(header, 8);
    if (length > kMaxFocusReportBytes)
        return std::nullopt;
    return length;
}

std::optional<FocusedWindow> DecodeFocusReportBody(std::span<const std::uint8_t> body)
{
    std::string texts[kTextCount];
    std::size_t at = 0;
    for (std::string& text : texts) {
        std::size_t end = at;
        while (end < body.size() && body[end] != 0)
            ++end;
        // No zero byte was found before the end; an empty body fails here on its first text.
        if (end == body.size())
            return std::nullopt;
        text.assign(body.begin() + std::ptrdiff_t(at), body.begin() + std::ptrdiff_t(end));
        at = end + 1;
    }
    if (at != body.size())
        return std::nullopt;
    FocusedWindow window;
    window.appId = std::move(texts[0]);
    window.title = std::move(texts[1]);
    window.executable = std::move(texts[2]);
    return BoundFocusedWindow(std::move(window));
}

} // namespace vexlo::session
