// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "session/FocusedWindow.h"

namespace vexlo::session {

// What the running program makes of the bytes a connection to its single-instance socket has
// sent so far: 8 bytes (message, tag; big-endian), and for a focus report a 4-byte length and
// that many bytes of body after them (session/FocusReport.h). Bytes after a whole message are
// not read.
struct InstanceMessage {
    enum class State : std::uint8_t {
        Incomplete, // wait for more bytes
        Message, // message and tag are set; focus is set for a focus report
        Refused, // a focus report with a length over the limit or a body that does not decode
    };
    State state = State::Incomplete;
    std::uint32_t message = 0;
    std::uint32_t tag = 0;
    std::optional<FocusedWindow> focus;
};

InstanceMessage ReadInstanceMessage(std::span<const std::uint8_t> received);

} // namespace vexlo::session
