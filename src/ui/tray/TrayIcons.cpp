// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/tray/TrayIcons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace vexlo::ui {
namespace {

// All coordinates below lie on a 64 by 64 grid that the painter scales to `side`. At 16 pixels the
// scale is 0.25, and the border of 3 units becomes 0.75 pixel wide.
QImage DrawKeyboard(int side, int iconId)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side / 64.0;
    p.scale(s, s);
    QColor body(0x2a, 0x2f, 0x3a), border(0x6b, 0x73, 0x80), keys(0x8a, 0x92, 0xa0);
    // The gradient spans the whole key field, not each key, so a key's colour follows from its
    // column.
    QLinearGradient glow(8, 0, 56, 0);
    if (iconId == device::kTrayIconConnected) {
        border = QColor(0x3d, 0xa5, 0xff);
        glow.setColorAt(0, QColor(0x3d, 0xa5, 0xff));
        glow.setColorAt(1, QColor(0xb0, 0x7c, 0xff));
    } else if (iconId == device::kTrayIconAlt) {
        border = QColor(0xff, 0x9f, 0x3b);
        glow.setColorAt(0, QColor(0xff, 0x9f, 0x3b));
        glow.setColorAt(1, QColor(0xff, 0x4d, 0x8a));
    } else {
        // Two equal stops make the gradient a flat grey.
        glow.setColorAt(0, keys);
        glow.setColorAt(1, keys);
    }
    p.setPen(QPen(border, 3));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(4, 16, 56, 34), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    // Columns start at 10, 18 and so on to 50, rows at 22 and 30; the wide key below them starts
    // at 38.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 6; ++col)
            p.drawRoundedRect(QRectF(10 + col * 8, 22 + row * 8, 5.5, 5.5), 1.2, 1.2);
    p.drawRoundedRect(QRectF(18, 38, 28, 5.5), 1.2, 1.2);
    return image;
}

} // namespace

QIcon TrayIconFor(int iconId)
{
    QIcon icon;
    // Each size is drawn anew instead of scaled from one picture.
    for (int side : { 16, 22, 24, 32, 48, 64, 128 })
        icon.addPixmap(QPixmap::fromImage(DrawKeyboard(side, iconId)));
    return icon;
}

} // namespace vexlo::ui
