// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "session/FocusedWindow.h"

namespace vexlo::session {

// A focus change told to the running program over its single-instance socket (the hook
// for desktops where the program cannot see the focus itself). After the usual 8 bytes
// (message, tag; big-endian) come a 4-byte big-endian length and that many bytes:
// application id, title and executable name, each UTF-8 and ended by a zero byte.
inline constexpr std::uint32_t kFocusReportMessage = 0x4650;
inline constexpr std::uint32_t kFocusReportTag = 0x464F4353; // "FOCS"
inline constexpr std::size_t kFocusReportHeaderBytes = 12;
inline constexpr std::uint32_t kMaxFocusReportBytes = 8192;

// The whole message: header and body. Each text ends at its first zero byte and is bounded
// (BoundFocusText) to a third of the limit.
std::vector<std::uint8_t> EncodeFocusReport(const FocusedWindow& window);
// The body's length from the 12-byte header; nullopt when it is not a focus report or the
// length is over the limit.
std::optional<std::uint32_t> FocusReportBodyLength(std::span<const std::uint8_t> header);
// The window from the body, bounded (BoundFocusedWindow); nullopt when it does not hold
// three zero-ended texts.
std::optional<FocusedWindow> DecodeFocusReportBody(std::span<const std::uint8_t> body);

} // namespace vexlo::session
