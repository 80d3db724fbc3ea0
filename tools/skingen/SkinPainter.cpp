// SPDX-License-Identifier: GPL-3.0-or-later

#include "SkinPainter.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

namespace vexlo::skingen {
namespace {

// Paints the pictures of a skin onto a QPainter supplied by the caller: window backdrops, cards,
// controls in one look, and small separate bitmaps. Control picks a drawing method by style name
// and Bitmap picks a branch by kind name. The look and flavour fixed at construction decide the
// colours, and Muted greys them for one flavour. Most methods leave their pen, brush and font on
// the painter, so a method has to set what it needs before it draws; Glyph and Page restore the
// painter's state.
constexpr const char* kFace = "DejaVu Sans";
// The set whose pressed picture is also its disabled look (the profile manager's): pressed
// buttons there sink into the panel without the accent, so a disabled one does not glow.
constexpr const char* kPressedIsDisabledSet = "Profile";

// The size is in pixels, not points, so text keeps the same size in the pictures whatever the
// resolution of the paint device.
QFont MakeFont(int pixelSize, bool bold)
{
    QFont f(kFace);
    f.setPixelSize(pixelSize);
    f.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Callers that outline the path with a 1-pixel pen inset the rectangle by a half pixel first, so
// that the line falls on pixel centres and stays sharp under antialiasing.
QPainterPath Rounded(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

} // namespace

// The painter is held by reference and must outlive this object. The muted flag is computed from
// the stored flavour because the parameter has already been moved from; this relies on the flavour
// member being declared before the flag.
SkinPainter::SkinPainter(QPainter& painter, Look look, QString flavour)
    : p_(painter)
    , look_(look)
    , flavour_(std::move(flavour))
    , muted_(flavour_ == "macro2")
{
    p_.setRenderHint(QPainter::Antialiasing, true);
    p_.setRenderHint(QPainter::TextAntialiasing, true);
}

// Mixes one part of the colour with two parts of its grey value when the flavour is muted. For
// (61, 165, 255) the grey is 143, which gives (115, 150, 180). The mixed result is opaque, so
// apply any alpha after this call.
QColor SkinPainter::Muted(const QColor& c) const
{
    if (!muted_)
        return c;
    const int grey = qGray(c.rgb());
    return QColor((c.red() + grey * 2) / 3, (c.green() + grey * 2) / 3, (c.blue() + grey * 2) / 3);
}

// Paints from back to front: white, the rounded window body, the header line, then the title. The
// first title entry is the name and the second a smaller, dimmer addition, drawn only when the
// first is not empty.
void SkinPainter::Backdrop(const QSize& size, const QStringList& title)
{
    const QRectF body(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, pal_.windowTop);
    g.setColorAt(0.12, pal_.window);
    g.setColorAt(1, QColor(0x0e, 0x11, 0x16));
    // The corners outside the rounded body keep this white, so it has to be painted before the
    // body.
    p_.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p_.setPen(QPen(QColor(0x30, 0x37, 0x44), 1));
    p_.setBrush(g);
    p_.drawPath(Rounded(body, 14));
    // A thin accent line under the header.
    QLinearGradient line(0, 0, size.width(), 0);
    // Both ends are fully transparent, so the line fades out towards the sides and is strongest in
    // the middle.
    line.setColorAt(0, QColor(0, 0, 0, 0));
    line.setColorAt(0.5, pal_.accent);
    line.setColorAt(1, QColor(0, 0, 0, 0));
    p_.fillRect(QRectF(40, 51, size.width() - 80, 1), line);
    if (!title.isEmpty() && !title[0].isEmpty()) {
        p_.setPen(pal_.legend);
        p_.setFont(MakeFont(20, true));
        p_.drawText(QRectF(24, 12, 300, 30), Qt::AlignLeft | Qt::AlignVCenter, title[0]);
        if (title.size() > 1) {
            // Measure while the 20-pixel bold font is still set; after the next setFont the width
            // would belong to the small font. A title 90 pixels wide puts the second text at 24 +
            // 90 + 14 = 128.
            const int w = p_.fontMetrics().horizontalAdvance(title[0]);
            p_.setPen(pal_.dim);
            p_.setFont(MakeFont(12, false));
            p_.drawText(QRectF(24 + w + 14, 12, 300, 30), Qt::AlignLeft | Qt::AlignVCenter, title[1]);
        }
    }
}

// Fills a rounded panel and, if a caption is given, writes it small and letter-spaced in the upper
// right corner. Page calls it with an empty caption to get the panel alone.
void SkinPainter::Card(const QRect& rect, const QString& caption)
{
    QLinearGradient g(0, rect.top(), 0, rect.bottom());
    g.setColorAt(0, QColor(0x1d, 0x22, 0x2b));
    g.setColorAt(1, pal_.card);
    p_.setPen(QPen(pal_.cardBorder, 1));
    p_.setBrush(g);
    p_.drawPath(Rounded(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 12));
    if (!caption.isEmpty()) {
        p_.setPen(QColor(0x4a, 0x52, 0x60));
        QFont f = MakeFont(10, true);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        p_.setFont(f);
        p_.drawText(
            QRectF(rect.right() - 214, rect.top() + 4, 200, 14), Qt::AlignRight | Qt::AlignVCenter, caption);
    }
}

// There is no outline, so the rectangle is filled to its full size without the half-pixel inset
// used elsewhere.
void SkinPainter::Bar(const QRect& rect)
{
    p_.setPen(Qt::NoPen);
    p_.setBrush(QColor(0x16, 0x1a, 0x21));
    p_.drawPath(Rounded(rect, 10));
}

// Centres one line of text in the rectangle; line breaks do not start a new line. The colour is
// used as given, so callers that want muting pass it through Muted first.
void SkinPainter::Legend(const QRectF& r, const QString& text, const QColor& colour, int pixelSize, bool bold)
{
    p_.setPen(colour);
    p_.setFont(MakeFont(pixelSize, bold));
    p_.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
}

// Chooses four colours for the look, then paints glow, cap body, top face, marker and legend in
// that order, each over the one before. The Disabled look here means an assigned key, tinted with
// the accent, and not a greyed one.
void SkinPainter::KeyCap(const QRect& cell, const QString& legend, const QColor& accent, int pixelSize)
{
    // The inset leaves room for the hover glow: its path lies 1 pixel outside the cap and half of
    // its 3-pixel pen adds 1.5, which together reach exactly the cell edge.
    QRectF r = QRectF(cell).adjusted(2.5, 2.5, -2.5, -2.5);
    const bool assigned = look_ == Look::Disabled; // the fifth look of key buttons
    QColor top = pal_.cap, low = pal_.capLow, border = pal_.capBorder, text = pal_.legend;
    if (look_ == Look::Hover) {
        top = QColor(0x33, 0x3a, 0x48);
        low = QColor(0x28, 0x2e, 0x39);
        border = accent;
        text = Qt::white;
    } else if (look_ == Look::Pressed) {
        // QColor::darker divides the brightness, so 170 means 1 / 1.7 of it and the larger factor
        // below gives the darker lower edge.
        top = accent.darker(170);
        low = accent.darker(210);
        border = accent.lighter(115);
        text = Qt::white;
        // Moves the whole cap down one pixel; the face, marker and legend follow because they are
        // placed from this rectangle.
        r.translate(0, 1);
    } else if (assigned) {
        top = accent.darker(260);
        low = accent.darker(340);
        border = accent.darker(130);
        text = accent.lighter(160);
    }
    // Drawn before the body, which then covers the inner part of the stroke and leaves only a soft
    // rim.
    if (look_ == Look::Hover) {
        QColor glow = accent;
        glow.setAlpha(70);
        p_.setPen(QPen(glow, 3));
        p_.setBrush(Qt::NoBrush);
        p_.drawPath(Rounded(r.adjusted(-1, -1, 1, 1), 6));
    }
    // Cap body with a lighter top face, like a real key seen slightly from above.
    p_.setPen(QPen(Muted(border), 1));
    p_.setBrush(Muted(low));
    p_.drawPath(Rounded(r, 5));
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, Muted(top));
    g.setColorAt(1, Muted(low));
    p_.setPen(Qt::NoPen);
    p_.setBrush(g);
    // The strip of body left under the face reads as the front of the key. It is 4 pixels high at
    // rest and 2 when pressed, so a pressed key looks flatter.
    const QRectF face = r.adjusted(2, 1.5, -2, look_ == Look::Pressed ? -2 : -4);
    p_.drawPath(Rounded(face, 4));
    // The pen is still off from the face, so the dot has no outline. It keeps the full accent even
    // in the muted flavour.
    if (assigned) {
        p_.setBrush(accent);
        p_.drawEllipse(QPointF(r.right() - 6, r.top() + 6), 2.2, 2.2);
    }
    Legend(face, legend, Muted(text), pixelSize, true);
}

// Paints a button with an optional centred legend and, for a record button, a red dot at the left.
// Segment also uses it with an empty legend to get just the background.
void SkinPainter::TextButton(const QRect& cell, const QString& legend, bool record)
{
    const QRectF r = QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor fill(0x24, 0x29, 0x33), border(0x38, 0x3f, 0x4c), text = pal_.legend;
    if (look_ == Look::Hover) {
        fill = QColor(0x2b, 0x33, 0x41);
        border = pal_.accent;
    } else if (look_ == Look::Pressed && flavour_ != kPressedIsDisabledSet) {
        fill = pal_.accentDeep;
        border = pal_.accent;
    } else if (look_ == Look::Pressed || look_ == Look::Disabled) {
        // Reached for Disabled in every flavour, and for Pressed only in the flavour excluded by
        // the branch above, so the order of these tests matters.
        fill = QColor(0x1a, 0x1d, 0x23);
        border = QColor(0x26, 0x2a, 0x32);
        text = QColor(0x5a, 0x60, 0x6b);
    }
    QLinearGradient g(0, r.top(), 0, r.bottom());
    g.setColorAt(0, Muted(fill.lighter(112)));
    g.setColorAt(1, Muted(fill));
    p_.setPen(QPen(Muted(border), 1));
    p_.setBrush(g);
    p_.drawPath(Rounded(r, 7));
    QRectF textRect = r;
    if (record) {
        p_.setPen(Qt::NoPen);
        p_.setBrush(Muted(look_ == Look::Disabled ? QColor(0x6a, 0x3a, 0x3c) : pal_.danger));
        p_.drawEllipse(QPointF(r.left() + 16, r.center().y()), 5, 5);
        // Only the left edge moves, so the centred legend shifts right by half of that, 10 pixels,
        // to make room for the dot.
        textRect.setLeft(r.left() + 20);
    }
    if (!legend.isEmpty())
        Legend(textRect, legend, Muted(text), 12, false);
}

// Paints only the background of a tab and no text. Each look has its own fill and border, and
// Pressed, the selected tab, also gets an accent underline.
void SkinPainter::Tab(const QRect& cell)
{
    const QRectF r = QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor fill(0x1f, 0x23, 0x2c), border(0x30, 0x36, 0x42);
    if (look_ == Look::Hover) {
        fill = QColor(0x28, 0x2f, 0x3b);
        border = pal_.accent;
    } else if (look_ == Look::Pressed) {
        fill = pal_.accentDeep;
        border = pal_.accent;
    } else if (look_ == Look::Disabled) {
        fill = QColor(0x19, 0x1c, 0x22);
        border = QColor(0x24, 0x28, 0x30);
    }
    p_.setPen(QPen(Muted(border), 1));
    p_.setBrush(Muted(fill));
    p_.drawPath(Rounded(r, 8));
    if (look_ == Look::Pressed) {
        p_.setPen(Qt::NoPen);
        p_.setBrush(pal_.accent);
        // Starts 14 pixels in from both sides and ends half a pixel above the bottom edge. A cell
        // 100 pixels wide has a 97-pixel body and so a 69-pixel line.
        p_.drawRoundedRect(QRectF(r.left() + 14, r.bottom() - 3, r.width() - 28, 2.5), 1, 1);
    }
}

// The legend is drawn here and not by TextButton because it uses its own text colours, a smaller
// font and bold type for Pressed. It stays white on a pressed segment even where TextButton paints
// the dim background.
void SkinPainter::Segment(const QRect& cell, const QString& legend)
{
    TextButton(cell, QString(), false);
    QColor text = pal_.dim;
    if (look_ == Look::Hover)
        text = Qt::white;
    else if (look_ == Look::Pressed)
        text = Qt::white;
    else if (look_ == Look::Disabled)
        text = QColor(0x50, 0x56, 0x60);
    Legend(cell, legend, text, 11, look_ == Look::Pressed);
}

// Has two states only: Hover is lit, and all other looks give the same unlit picture.
void SkinPainter::Led(const QRect& cell, const QString& label)
{
    const bool on = look_ == Look::Hover; // the lit look is the hover picture
    // QRect::center gives whole pixels, so the added half puts the dot in the middle of that pixel
    // row.
    const QPointF dot(cell.left() + 9, cell.center().y() + 0.5);
    if (on) {
        // The glow radius equals the dot's distance from the left edge, so the glow just reaches
        // that edge without crossing it.
        QRadialGradient glow(dot, 9);
        QColor c = pal_.lit;
        c.setAlpha(120);
        glow.setColorAt(0, c);
        glow.setColorAt(1, QColor(0, 0, 0, 0));
        p_.setPen(Qt::NoPen);
        p_.setBrush(glow);
        p_.drawEllipse(dot, 9, 9);
    }
    p_.setPen(QPen(on ? pal_.lit.lighter(130) : QColor(0x3a, 0x40, 0x4c), 1));
    p_.setBrush(on ? pal_.lit : QColor(0x24, 0x28, 0x30));
    p_.drawEllipse(dot, 3.5, 3.5);
    Legend(QRectF(cell).adjusted(16, 0, 0, 0), label, on ? pal_.legend : pal_.dim, 10, on);
}

// Draws a named line symbol around the centre of the rectangle. The sizes are fixed in pixels, so
// a larger rectangle does not enlarge the symbol, and an unknown name draws nothing. The painter's
// state is saved because some symbols change the font as well as the pen.
void SkinPainter::Glyph(const QRectF& r, const QString& glyph, const QColor& colour)
{
    p_.save();
    p_.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p_.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    if (glyph == "close") {
        p_.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
        p_.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
    } else if (glyph == "minimize") {
        p_.drawLine(c + QPointF(-6, 4), c + QPointF(6, 4));
    } else if (glyph == "menu") {
        // Three bars at 5 pixels above, on and 5 pixels below the centre.
        for (int i = -1; i <= 1; ++i)
            p_.drawLine(c + QPointF(-6, i * 5), c + QPointF(6, i * 5));
    } else if (glyph == "help") {
        p_.drawEllipse(c, 8, 8);
        p_.setFont(MakeFont(11, true));
        p_.drawText(QRectF(c.x() - 8, c.y() - 8, 16, 16), Qt::AlignCenter, "?");
    } else if (glyph == "web") {
        p_.drawEllipse(c, 8, 8);
        p_.drawEllipse(QRectF(c.x() - 3.5, c.y() - 8, 7, 16));
        p_.drawLine(c + QPointF(-8, 0), c + QPointF(8, 0));
    } else if (glyph == "chat") {
        QPainterPath path;
        path.addRoundedRect(QRectF(c.x() - 8, c.y() - 7, 16, 11), 3, 3);
        // The tail starts and ends at 4 below the centre, which is the bottom edge of the bubble:
        // -7 + 11 = 4.
        path.moveTo(c + QPointF(-3, 4));
        path.lineTo(c + QPointF(-5, 8));
        path.lineTo(c + QPointF(1, 4));
        p_.drawPath(path);
    } else if (glyph == "news") {
        p_.drawRoundedRect(QRectF(c.x() - 8, c.y() - 7, 16, 14), 2, 2);
        p_.drawLine(c + QPointF(-4, -2), c + QPointF(4, -2));
        p_.drawLine(c + QPointF(-4, 2), c + QPointF(2, 2));
    } else if (glyph == "keyboard") {
        p_.drawRoundedRect(QRectF(c.x() - 10, c.y() - 6, 20, 12), 2, 2);
        for (int i = -1; i <= 1; ++i)
            p_.drawPoint(c + QPointF(i * 5, -2));
        p_.drawLine(c + QPointF(-5, 3), c + QPointF(5, 3));
    } else if (glyph == "erase") {
        QPainterPath path;
        path.moveTo(c + QPointF(-8, 3));
        path.lineTo(c + QPointF(0, -6));
        path.lineTo(c + QPointF(7, 1));
        path.lineTo(c + QPointF(1, 7));
        path.lineTo(c + QPointF(-4, 7));
        path.closeSubpath();
        p_.drawPath(path);
        p_.drawLine(c + QPointF(-4, -1), c + QPointF(3, 6));
    }
    p_.restore();
}

// Only Hover and Pressed get a background, red for the close symbol; the other looks show the bare
// symbol on whatever is already painted there.
void SkinPainter::Icon(const QRect& cell, const QString& glyph)
{
    const QRectF r = QRectF(cell).adjusted(1.5, 1.5, -1.5, -1.5);
    QColor colour = pal_.dim;
    if (look_ == Look::Hover || look_ == Look::Pressed) {
        const QColor fill = glyph == "close" ? pal_.danger : QColor(0x2c, 0x33, 0x40);
        p_.setPen(Qt::NoPen);
        // Pressed uses the hover fill made darker, so the close button keeps its own colour in
        // both looks.
        p_.setBrush(look_ == Look::Pressed ? fill.darker(130) : fill);
        p_.drawPath(Rounded(r, 7));
        colour = Qt::white;
    } else if (look_ == Look::Disabled) {
        colour = QColor(0x45, 0x4b, 0x55);
    }
    Glyph(r, glyph, Muted(colour));
}

// Hover brightens the mark and whitens the text; every other look gives the same picture.
void SkinPainter::Logo(const QRect& cell)
{
    const QColor accent = look_ == Look::Hover ? pal_.accent.lighter(125) : pal_.accent;
    QLinearGradient g(cell.left(), 0, cell.left() + 26, 0);
    g.setColorAt(0, accent);
    g.setColorAt(1, pal_.macroAccent);
    p_.setPen(Qt::NoPen);
    p_.setBrush(g);
    // The mark is drawn from this point and is 24 pixels wide, so it ends 28 pixels into the cell,
    // clear of the text that starts at 34.
    const QPointF o(cell.left() + 4, cell.center().y());
    QPainterPath mark;
    mark.moveTo(o + QPointF(0, -9));
    mark.lineTo(o + QPointF(7, -9));
    mark.lineTo(o + QPointF(12, 3));
    mark.lineTo(o + QPointF(17, -9));
    mark.lineTo(o + QPointF(24, -9));
    mark.lineTo(o + QPointF(15, 10));
    mark.lineTo(o + QPointF(9, 10));
    mark.closeSubpath();
    p_.drawPath(mark);
    QFont f = MakeFont(19, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p_.setFont(f);
    p_.setPen(look_ == Look::Hover ? Qt::white : pal_.legend);
    p_.drawText(QRectF(cell).adjusted(34, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, "VEXLO");
}

// Outlines the whole cell with dashes and highlights one of its two rows.
void SkinPainter::FlipFrame(const QRect& cell)
{
    // Normal picture: the function row is the active one; hover picture: the top row.
    const bool upper = look_ == Look::Hover;
    const QRectF r = QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5);
    p_.setPen(QPen(QColor(0x2c, 0x32, 0x3d), 1, Qt::DashLine));
    p_.setBrush(Qt::NoBrush);
    p_.drawPath(Rounded(r, 8));
    // The upper row is always 28 pixels high and the lower one takes the rest. A cell 60 pixels
    // high leaves 59 after the inset, so the lower row gets 31.
    const QRectF active = upper ? QRectF(r.left(), r.top(), r.width(), 28)
                                : QRectF(r.left(), r.top() + 28, r.width(), r.height() - 28);
    QColor c = pal_.accent;
    c.setAlpha(150);
    p_.setPen(QPen(c, 1.2));
    p_.setBrush(QColor(0x3d, 0xa5, 0xff, 18));
    p_.drawPath(Rounded(active.adjusted(1, 1, -1, -1), 7));
}

// Draws a small chevron, with a background only for Hover and Pressed. Its colours do not go
// through Muted, so they are the same in every flavour.
void SkinPainter::FlipToggle(const QRect& cell, bool left)
{
    const QRectF r = QRectF(cell).adjusted(1, 1, -1, -1);
    QColor colour = pal_.dim;
    if (look_ == Look::Hover || look_ == Look::Pressed) {
        p_.setPen(Qt::NoPen);
        p_.setBrush(look_ == Look::Pressed ? pal_.accentDeep : QColor(0x2c, 0x33, 0x40));
        p_.drawPath(Rounded(r, 4));
        colour = Qt::white;
    } else if (look_ == Look::Disabled) {
        colour = QColor(0x45, 0x4b, 0x55);
    }
    p_.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = r.center();
    // Mirrors the chevron: with 1 the tip lies 2 pixels left of the centre, with -1 it lies 2
    // pixels right.
    const qreal s = left ? 1 : -1;
    p_.drawLine(c + QPointF(s * 2, -6), c + QPointF(-s * 2, 0));
    p_.drawLine(c + QPointF(-s * 2, 0), c + QPointF(s * 2, 6));
}

// Paints a panel shaded from left to right with an accent bar along its left side. The bar leaves
// 10 pixels free above and below, so a cell 60 pixels high gets a 40-pixel bar.
void SkinPainter::Plate(const QRect& cell)
{
    QLinearGradient g(cell.left(), 0, cell.right(), 0);
    g.setColorAt(0, Muted(QColor(0x1c, 0x2c, 0x40)));
    g.setColorAt(1, Muted(QColor(0x1a, 0x1e, 0x26)));
    p_.setPen(QPen(Muted(QColor(0x2a, 0x3a, 0x50)), 1));
    p_.setBrush(g);
    p_.drawPath(Rounded(QRectF(cell).adjusted(0.5, 0.5, -0.5, -0.5), 10));
    p_.setPen(Qt::NoPen);
    p_.setBrush(Muted(pal_.accent));
    p_.drawRoundedRect(QRectF(cell.left() + 6, cell.top() + 10, 3, cell.height() - 20), 1.5, 1.5);
}

// Paints an empty card and then an emblem chosen by flavour. Flavours that begin with "macro" stop
// after the card, and names not tested below get the keyboard emblem.
void SkinPainter::Page(const QRect& cell)
{
    Card(cell, QString());
    // The macro page is full of controls; the other page sets carry a faint emblem of their
    // page in the lower right corner.
    if (flavour_.startsWith("macro"))
        return;
    // Drawn on a 72-pixel square, shown at 48 pixels in the corner below the side buttons.
    p_.save();
    // Translate before scaling, so that the offsets count in picture pixels. The emblem then spans
    // from 64 to 16 pixels left of the right edge, and its 3-pixel pen shows as 2.
    p_.translate(cell.right() - 64, cell.bottom() - 58);
    p_.scale(48.0 / 72.0, 48.0 / 72.0);
    const QRectF mark(0, 0, 72, 72);
    QColor c = pal_.cardBorder;
    p_.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p_.setBrush(Qt::NoBrush);
    if (flavour_ == "media") {
        p_.drawEllipse(QRectF(mark.left() + 8, mark.bottom() - 22, 18, 14));
        p_.drawEllipse(QRectF(mark.left() + 42, mark.bottom() - 30, 18, 14));
        p_.drawLine(
            QPointF(mark.left() + 26, mark.bottom() - 15), QPointF(mark.left() + 26, mark.top() + 10));
        p_.drawLine(QPointF(mark.left() + 60, mark.bottom() - 23), QPointF(mark.left() + 60, mark.top() + 2));
        p_.drawLine(QPointF(mark.left() + 26, mark.top() + 10), QPointF(mark.left() + 60, mark.top() + 2));
    } else if (flavour_ == "function") {
        const QPointF c = mark.center();
        p_.drawEllipse(c, 14, 14);
        for (int i = 0; i < 8; ++i) {
            // Eight teeth, 45 degrees apart, run from radius 18 to 26 and leave a gap around the
            // circle of radius 14.
            const double a = i * M_PI / 4;
            p_.drawLine(c + QPointF(std::cos(a) * 18, std::sin(a) * 18),
                c + QPointF(std::cos(a) * 26, std::sin(a) * 26));
        }
    } else {
        p_.drawRoundedRect(mark.adjusted(0, 18, 0, -18), 6, 6);
        for (int i = 0; i < 4; ++i)
            p_.drawPoint(QPointF(mark.left() + 14 + i * 15, mark.center().y() - 4));
        p_.drawLine(QPointF(mark.left() + 18, mark.center().y() + 8),
            QPointF(mark.right() - 18, mark.center().y() + 8));
    }
    // Without this, everything painted afterwards would stay shifted and shrunk.
    p_.restore();
}

// Maps a style name to its drawing method; an unknown style paints nothing. The methods share the
// rectangle, and the look comes from the constructor.
void SkinPainter::Control(const QRect& rect, const QString& style, const QStringList& args)
{
    // value() gives an empty string for a missing argument, so styles that need none can be called
    // with an empty list.
    const QString arg = args.value(0);
    // Longer legends get smaller type to fit the cap: "A" is drawn at 13 pixels, "Esc" at 11 and
    // "Home" at 10.
    if (style == "key")
        KeyCap(rect, arg, pal_.accent, arg.size() > 3 ? 10 : (arg.size() > 1 ? 11 : 13));
    else if (style == "gkey")
        KeyCap(rect, arg, pal_.macroAccent, 11);
    else if (style == "dkey")
        KeyCap(rect, arg, pal_.accent, 9);
    else if (style == "button")
        TextButton(rect, arg, false);
    else if (style == "record")
        TextButton(rect, arg, true);
    else if (style == "tab")
        Tab(rect);
    else if (style == "seg")
        Segment(rect, arg);
    else if (style == "led")
        Led(rect, arg);
    else if (style == "icon")
        Icon(rect, arg);
    else if (style == "logo")
        Logo(rect);
    else if (style == "flipframe")
        FlipFrame(rect);
    else if (style == "flip")
        FlipToggle(rect, arg == "left");
    else if (style == "plate")
        Plate(rect);
    else if (style == "page")
        Page(rect);
}

// Draws a complete small picture by kind. The look is not used here; a selected state comes from
// the arguments instead. An unknown kind leaves a plain rectangle in the card colour.
void SkinPainter::Bitmap(const QSize& size, const QString& kind, const QStringList& args)
{
    const QRectF r(0, 0, size.width(), size.height());
    p_.fillRect(r, pal_.card);
    // The last argument "1" means selected. An empty list asks for index -1, for which value()
    // returns an empty string, so the picture is unselected.
    const bool on = args.value(args.size() - 1) == "1";
    const QRectF box = r.adjusted(1.5, 1.5, -1.5, -1.5);
    // Shared button background; it leaves its own pen and brush set, so each kind sets its pen
    // again before drawing the symbol.
    auto frame = [&](bool selected) {
        p_.setPen(QPen(selected ? pal_.accent : QColor(0x38, 0x3f, 0x4c), 1));
        p_.setBrush(selected ? pal_.accentDeep : QColor(0x24, 0x29, 0x33));
        p_.drawPath(Rounded(box, 7));
    };
    if (kind == "switch" || kind == "rainbow") {
        const QRectF track = r.adjusted(4, 5, -4, -5);
        QBrush fill = on ? QBrush(pal_.accent) : QBrush(QColor(0x2c, 0x31, 0x3c));
        if (kind == "rainbow" && on) {
            QLinearGradient g(track.left(), 0, track.right(), 0);
            const QColor stops[] = { 0xff3b3b, 0xffd23b, 0x3bff6e, 0x2fe0e0, 0x3b8bff, 0xa35bff };
            // Spreads six colours evenly: stops at 0, 0.2, 0.4, 0.6, 0.8 and 1.
            for (int i = 0; i < 6; ++i)
                g.setColorAt(i / 5.0, stops[i]);
            fill = g;
        }
        p_.setPen(QPen(QColor(0x3a, 0x41, 0x4e), 1));
        p_.setBrush(fill);
        p_.drawPath(Rounded(track, track.height() / 2));
        // The knob keeps a 2-pixel gap inside the track. In a 44 by 22 picture the track runs from
        // x 4 to 40 and is 12 high, so the knob is 8 wide and starts at 30 when on or 6 when off.
        const qreal d = track.height() - 4;
        const qreal x = on ? track.right() - d - 2 : track.left() + 2;
        p_.setPen(Qt::NoPen);
        p_.setBrush(on ? Qt::white : QColor(0x8a, 0x92, 0xa0));
        p_.drawEllipse(QRectF(x, track.top() + 2, d, d));
    } else if (kind == "arrow") {
        frame(on);
        const QString dir = args.value(0);
        const QPointF c = r.center();
        p_.setPen(QPen(on ? Qt::white : pal_.dim, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const qreal a = 7;
        if (dir == "left" || dir == "right") {
            // The sign turns one set of coordinates into both directions. For "left" the tip is at
            // -7 and the head lines end at -2, 5 pixels above and below.
            const qreal s = dir == "left" ? -1 : 1;
            p_.drawLine(c + QPointF(-s * a, 0), c + QPointF(s * a, 0));
            p_.drawLine(c + QPointF(s * a, 0), c + QPointF(s * (a - 5), -5));
            p_.drawLine(c + QPointF(s * a, 0), c + QPointF(s * (a - 5), 5));
        } else {
            // Any direction other than left, right or up is drawn as down.
            const qreal s = dir == "up" ? -1 : 1;
            p_.drawLine(c + QPointF(0, -s * 7), c + QPointF(0, s * 7));
            p_.drawLine(c + QPointF(0, s * 7), c + QPointF(-5, s * 2));
            p_.drawLine(c + QPointF(0, s * 7), c + QPointF(5, s * 2));
        }
    } else if (kind == "spread" || kind == "converge") {
        frame(on);
        const QPointF c = r.center();
        p_.setPen(QPen(on ? Qt::white : pal_.dim, 2, Qt::SolidLine, Qt::RoundCap));
        const bool out = kind == "spread";
        for (int s : { -1, 1 }) {
            // Outward arrows run from 3 to 14 pixels off the centre and inward ones from 14 to 3.
            // The head lines end 4 pixels behind the tip, at 10 and 7.
            const qreal from = out ? 3 : 14, to = out ? 14 : 3;
            p_.drawLine(c + QPointF(s * from, 0), c + QPointF(s * to, 0));
            p_.drawLine(c + QPointF(s * to, 0), c + QPointF(s * (to - (out ? 4 : -4)), -4));
            p_.drawLine(c + QPointF(s * to, 0), c + QPointF(s * (to - (out ? 4 : -4)), 4));
        }
    } else if (kind == "swatch" || kind == "chip") {
        const QColor colour(args.value(0));
        // A chip has no selected form, so its last argument does not affect the outline.
        const bool selected = kind == "swatch" && on;
        p_.setPen(QPen(selected ? Qt::white : QColor(0x38, 0x3f, 0x4c), selected ? 2 : 1));
        p_.setBrush(colour);
        p_.drawPath(Rounded(kind == "chip" ? r.adjusted(2, 2, -2, -2) : box.adjusted(2, 2, -2, -2), 5));
    } else if (kind == "thumb") {
        p_.setPen(QPen(pal_.accent, 1.5));
        p_.setBrush(QColor(0x1b, 0x2a, 0x3b));
        p_.drawEllipse(r.adjusted(2, 2, -2, -2));
        Legend(r, args.value(0), Qt::white, 12, true);
    } else if (kind == "progress") {
        const int frameNo = args.value(0).toInt();
        p_.setPen(QPen(QColor(0x38, 0x3f, 0x4c), 1));
        p_.setBrush(QColor(0x20, 0x24, 0x2d));
        p_.drawPath(Rounded(r.adjusted(0.5, 3.5, -0.5, -3.5), 3.5));
        // Frame numbers start at 0 and ten frames fill the bar. In a picture 104 pixels wide,
        // frame 0 gives 10 pixels, frame 4 gives 50 and frame 9 the full 100.
        const qreal w = (r.width() - 4) * (frameNo + 1) / 10.0;
        // The gradient spans the whole picture and not the filled part, so colours stay in place
        // while the bar grows.
        QLinearGradient g(0, 0, r.width(), 0);
        g.setColorAt(0, pal_.accent);
        g.setColorAt(1, pal_.macroAccent);
        p_.setPen(Qt::NoPen);
        p_.setBrush(g);
        p_.drawPath(Rounded(QRectF(2, 5, w, r.height() - 10), 2));
    } else if (kind == "brush" || kind == "basemark") {
        frame(on);
        const QPointF c = r.center();
        p_.setPen(QPen(on ? Qt::white : pal_.dim, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (kind == "brush") {
            p_.drawLine(c + QPointF(6, -7), c + QPointF(-2, 2));
            p_.setBrush(on ? Qt::white : pal_.dim);
            p_.drawEllipse(c + QPointF(-4, 4), 3, 3);
        } else {
            // The background helper left its fill brush set; without clearing it the square would
            // be filled instead of outlined.
            p_.setBrush(Qt::NoBrush);
            p_.drawRoundedRect(QRectF(c.x() - 7, c.y() - 7, 14, 14), 3, 3);
            p_.setBrush(on ? Qt::white : pal_.dim);
            p_.drawEllipse(c, 2.5, 2.5);
        }
    } else if (kind == "arrows") {
        // Sprite sheet of the flip arrows: up and down for the left one at x 0 and 20,
        // up and down for the right one at x 40 and 60.
        const int xs[] = { 0, 20, 40, 60 };
        // The cells differ in width, so each arrow is centred in its own: x is 8, 28, 47 and 67.
        // The height is fixed around y 11, whatever the picture size.
        const int ws[] = { 16, 16, 14, 14 };
        for (int i = 0; i < 4; ++i) {
            const QPointF c(xs[i] + ws[i] / 2.0, 11);
            // Even cells point up and odd cells point down.
            const qreal s = i % 2 == 0 ? -1 : 1;
            p_.setPen(QPen(pal_.accent, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p_.drawLine(c + QPointF(0, -s * 6), c + QPointF(0, s * 6));
            p_.drawLine(c + QPointF(0, s * 6), c + QPointF(-4, s * 2));
            p_.drawLine(c + QPointF(0, s * 6), c + QPointF(4, s * 2));
        }
    }
}

} // namespace vexlo::skingen
