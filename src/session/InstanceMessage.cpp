// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/InstanceMessage.h"

#include "session/BigEndian.h"
#include "session/FocusReport.h"

namespace vexlo::session {

namespace {

// Reads a connection's bytes afresh on each call and keeps nothing between calls, so the caller
// passes everything received so far until the state is no longer Incomplete.
constexpr std::size_t kMessageBytes = 8;

} // namespace

InstanceMessage ReadInstanceMessage(std::span<const std::uint8_t> received)
{
    InstanceMessage read;
    if (received.size() < kMessageBytes)
        return read;
    const std::uint32_t message = BigEndianAt(received, 0);
    const std::uint32_t tag = BigEndianAt(received, 4);
    if (message == kFocusReportMessage) {
        if (received.size() < kFocusReportHeaderBytes)
            return read;
        // The length is judged before the body is awaited, so a refused length ends the exchange
        // at once.
        const std::optional<std::uint32_t> length = FocusReportBodyLength(received);
        if (!length) {
            read.state = InstanceMessage::State::Refused;
            return read;
        }
        // The header check above keeps this unsigned subtraction from wrapping to a huge number.
        if (received.size() - kFocusReportHeaderBytes < *length)
            return read;
        read.focus = DecodeFocusReportBody(received.subspan(kFocusReportHeaderBytes, *length));
        if (!read.focus) {
            read.state = InstanceMessage::State::Refused;
            return read;
        }
    }
    read.state = InstanceMessage::State::Message;
    read.message = message;
    read.tag = tag;
    return read;
}

} // namespace vexlo::session
