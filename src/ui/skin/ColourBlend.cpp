// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/skin/ColourBlend.h"

#include <algorithm>

namespace vexlo::ui {

namespace {

constexpr int kFullBlend = 100;
constexpr int kHalfBlend = 50;
constexpr QRgb kChannels = 0x00FFFFFF;
constexpr QRgb kOpaque = 0xFF000000;
// Clearing the lowest bits before a shift by one keeps a channel's bit from sliding into the
// channel beside it.
constexpr QRgb kHalfMask = 0x00FEFEFE; // each channel without its lowest bit

bool IsOpaque32(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

void BlendColourOver(QImage& target, QPoint at, const QImage& source, const QRect& sourceRect,
    const QColor& colour, int percent)
{
    // An unsupported target is left untouched, since the loops below write its pixels directly as
    // 32-bit values.
    if (!IsOpaque32(target))
        return;
    if (!source.isNull() && !IsOpaque32(source)) {
        // Recurses once at most, because the converted copy is RGB32 and passes the test above.
        BlendColourOver(
            target, at, source.convertToFormat(QImage::Format_RGB32), sourceRect, colour, percent);
        return;
    }
    // The part of the rectangle that lies inside both images.
    QRect from = sourceRect.intersected(QRect(sourceRect.topLeft() - at, target.size()));
    // A null source has no bounds to clip to; it counts as black over the whole rectangle.
    if (!source.isNull())
        from &= source.rect();
    if (from.isEmpty())
        return;
    // Turns source coordinates into target ones. With at (5, 5) and a rectangle starting at (10,
    // 20) the shift is (-5, -15), so source pixel (12, 22) lands on (7, 7).
    const QPoint shift = at - sourceRect.topLeft();
    if (percent == kHalfBlend && !source.isNull()) {
        // Half and half, the blend of every key colour: each channel's floor((p + c) / 2),
        // all three at once without carries between them.
        const QRgb c = colour.rgb() & kChannels;
        for (int y = from.top(); y <= from.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(target.scanLine(y + shift.y())) + from.left() + shift.x();
            const QRgb* in = reinterpret_cast<const QRgb*>(source.constScanLine(y)) + from.left();
            for (int x = 0; x < from.width(); ++x) {
                const QRgb p = in[x] & kChannels;
                // Shared bits plus half of the differing bits make the average. For p = 3 and c =
                // 6: 3 & 6 is 2, 3 ^ 6 is 5, masked to 4 and halved to 2, giving 4, the floor of
                // 4.5.
                out[x] = kOpaque | ((p & c) + (((p ^ c) & kHalfMask) >> 1));
            }
        }
        return;
    }
    const int keep = kFullBlend - std::clamp(percent, 0, kFullBlend);
    // The colour's share is the same for every pixel, so it is multiplied once here.
    const int red = colour.red() * (kFullBlend - keep);
    const int green = colour.green() * (kFullBlend - keep);
    const int blue = colour.blue() * (kFullBlend - keep);
    for (int y = from.top(); y <= from.bottom(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(target.scanLine(y + shift.y())) + from.left() + shift.x();
        const QRgb* in = source.isNull()
            ? nullptr
            : reinterpret_cast<const QRgb*>(source.constScanLine(y)) + from.left();
        for (int x = 0; x < from.width(); ++x) {
            const QRgb p = in ? in[x] : qRgb(0, 0, 0);
            // At 30 percent, a picture red of 100 and a colour red of 200 give (100 * 70 + 200 *
            // 30) / 100 = 130. The weights add up to 100, so no channel exceeds 255.
            out[x] = qRgb((qRed(p) * keep + red) / kFullBlend, (qGreen(p) * keep + green) / kFullBlend,
                (qBlue(p) * keep + blue) / kFullBlend);
        }
    }
}

} // namespace vexlo::ui
