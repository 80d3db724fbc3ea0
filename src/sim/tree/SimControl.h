// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sim/SimKeyboard.h"

#include <string>
#include <string_view>

namespace vexlo::sim {

// The control line protocol of a served tree: one request line, one reply line.
//   unplug | plug | profile-key | lighting-key | event CODE (hex, "0x" optional)
//   drop-replies N | late-replies N [MS] | fail-status fe|ff N | state
//   media-keys on|off (a media key pressed and released around every reply)
// Replies: "ok" (state: "ok plugged=1 profile=1 firmware=0x0108 macro-capacity=16384") or
// "error <reason>". Lines longer than kMaxControlLine are refused.
inline constexpr std::size_t kMaxControlLine = 256;
inline constexpr int kLateReplyDefaultMs = 500; // later than the program's 300 ms read
inline constexpr const char* kControlSocketName = "vexlo-sim.ctl";

// Applies one control line to the keyboard; returns the reply line (without newline).
std::string ApplyControlLine(SimKeyboard& keyboard, std::string_view line);

// Sends one line to the server of root (root/vexlo-sim.ctl) and waits up to timeoutMs for
// its reply. False with *reply set to a reason when no server answers.
bool SendControlLine(
    const std::string& root, std::string_view line, std::string* reply, int timeoutMs = 5000);

} // namespace vexlo::sim
