// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace vexlo::device {

// Result of every exchange and every command: 1 success, 0 or negative failure.
using CommandStatus = int;

inline constexpr CommandStatus kCommandOk = 1;
// No reply within four attempts, or no keyboard connected (nothing was sent).
inline constexpr CommandStatus kCommandNoReply = 0;
// The request could not be written (or could not be framed at all; nothing was sent).
inline constexpr CommandStatus kCommandWriteFailed = -1;
// Another program (or thread) kept the keyboard for longer than the wait (nothing was sent).
inline constexpr CommandStatus kCommandBusy = -2;
// The reply's status byte was 0xFF.
inline constexpr CommandStatus kCommandStatusFF = -102;
// The reply's status byte was 0xFE.
inline constexpr CommandStatus kCommandStatusFE = -103;
// A profile index outside 0..2 was given to a per-profile transfer (nothing was sent).
inline constexpr CommandStatus kCommandBadProfile = -201;

} // namespace vexlo::device
