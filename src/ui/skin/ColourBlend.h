// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

namespace vexlo::ui {

// Writes `sourceRect` of `source` to `target` at `at` with `colour` blended over it:
// each channel becomes (picture * (100 - percent) + colour * percent) / 100, percent clamped
// to 0..100. Both images are 32-bit (RGB32 or ARGB32 premultiplied, opaque); the parts of
// the rectangle outside either image are skipped. Integer arithmetic only.
void BlendColourOver(QImage& target, QPoint at, const QImage& source, const QRect& sourceRect,
    const QColor& colour, int percent);

} // namespace vexlo::ui
