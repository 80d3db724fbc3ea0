// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Where the key editor opens on the screen. Pure geometry in screen pixels; right and bottom
// edges are exclusive (x + w, y + h).

namespace vexlo::session {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

struct ScreenPoint {
    int x = 0;
    int y = 0;

    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// Top-left corner of the editor of size w x h (button and screen given as rectangles): at the
// clicked button's bottom-right corner when the editor fits there to the right and below;
// else to the right and above the button; else to the left (its right edge at the button's
// left edge) and below; else to the left and above; else at the bottom-right corner again.
// The result is then moved as little as needed to lie on the screen (top-left wins when the
// editor is larger than the screen). In macro-only mode it is centred on the screen.
ScreenPoint PlaceKeyEditor(const ScreenRect& button, int w, int h, const ScreenRect& screen, bool macroOnly);

} // namespace vexlo::session
