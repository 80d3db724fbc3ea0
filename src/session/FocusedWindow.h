// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexlo::session {

// The focused window as a focus source reports it; empty fields are unknown.
struct FocusedWindow {
    std::string appId; // Wayland application id, or WM_CLASS's class name
    std::string instance; // WM_CLASS's instance name (X11 only)
    std::string executable; // file name of the window's process
    std::string title;
    long pid = 0;

    bool operator==(const FocusedWindow&) const = default;
};

// The most bytes a text of a focused window keeps once bounded.
inline constexpr std::size_t kMaxFocusTextBytes = 4096;

// `text` as valid UTF-8 of at most `maxBytes` bytes: each invalid sequence becomes U+FFFD
// and the text is cut at the last whole character that fits. Reads at most about
// `maxBytes` bytes of `text`, however long it is.
std::string BoundFocusText(std::string_view text, std::size_t maxBytes = kMaxFocusTextBytes);

// The window with every text bounded by BoundFocusText. Every focus source and hook calls
// it on what comes from outside, before anything is matched or kept.
FocusedWindow BoundFocusedWindow(FocusedWindow window);

} // namespace vexlo::session
