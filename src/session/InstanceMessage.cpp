#include "session/InstanceMessage.h"

#include "session/FocusReport.h"

namespace vexlo::session {

namespace {

constexpr std::size_t kMessageBytes = 8;

std::uint32_t BigEndianAt(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | bytes[offset + i];
    return value;
}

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
        const std::optional<std::uint32_t> length = FocusReportBodyLength(received);
        if (!length) {
            read.state = InstanceMessage::State::Refused;
            return read;
        }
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
