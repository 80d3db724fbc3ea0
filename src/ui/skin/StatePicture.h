// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QImage>
#include <QString>

namespace vexlo::ui {

// Loads a skin picture at its own size (nothing scaled or padded) in the format Qt paints
// fastest: RGB32, or premultiplied ARGB32 when it has transparency. A look cut beyond its
// edges shows nothing there. A file that cannot be read or decoded gives a null image: the
// looks that use it stay empty.
QImage LoadStatePicture(const QString& file);

// Converts a platform colour value 0x00BBGGRR.
inline QColor ColourFromBgr(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace vexlo::ui
