// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/KeyEditorPlacement.h"

#include <algorithm>

namespace vexlo::session {

namespace {

bool Inside(const ScreenRect& r, const ScreenRect& screen)
{
    return r.x >= screen.x && r.y >= screen.y && r.Right() <= screen.Right() && r.Bottom() <= screen.Bottom();
}

} // namespace

ScreenPoint PlaceKeyEditor(const ScreenRect& button, int w, int h, const ScreenRect& screen, bool macroOnly)
{
    if (macroOnly)
        return { screen.x + (screen.w - w) / 2, screen.y + (screen.h - h) / 2 };
    const int right = button.Right();
    const int left = button.x - w;
    const int below = button.Bottom();
    const int above = button.y - h;
    const ScreenPoint tries[] = { { right, below }, { right, above }, { left, below }, { left, above } };
    for (const ScreenPoint& p : tries) {
        if (Inside({ p.x, p.y, w, h }, screen))
            return p;
    }
    // Nowhere beside the button: its bottom-right corner, kept on the screen so that the
    // editor's buttons stay reachable.
    ScreenPoint p { right, below };
    p.x = std::max(screen.x, std::min(p.x, screen.Right() - w));
    p.y = std::max(screen.y, std::min(p.y, screen.Bottom() - h));
    return p;
}

} // namespace vexlo::session
