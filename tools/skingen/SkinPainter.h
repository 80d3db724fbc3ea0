// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>

// Draws the pieces of the dark skin: window backdrops, panels, and each control kind in
// each of the four state pictures. Pure drawing on a QPainter; knows no file names.
namespace vexlo::skingen {

enum class Look { Normal, Hover, Pressed, Disabled };

struct Palette {
    QColor window { 0x12, 0x15, 0x1b };
    QColor windowTop { 0x1a, 0x1f, 0x28 };
    QColor card { 0x1a, 0x1e, 0x26 };
    QColor cardBorder { 0x2a, 0x30, 0x3c };
    QColor cap { 0x2a, 0x2f, 0x3a };
    QColor capLow { 0x20, 0x24, 0x2d };
    QColor capBorder { 0x3a, 0x41, 0x4e };
    QColor legend { 0xe8, 0xeb, 0xf0 };
    QColor dim { 0x7f, 0x87, 0x94 };
    QColor accent { 0x3d, 0xa5, 0xff };
    QColor accentDeep { 0x17, 0x4a, 0x7a };
    QColor macroAccent { 0xb0, 0x7c, 0xff };
    QColor danger { 0xe5, 0x48, 0x4d };
    QColor lit { 0x39, 0xe5, 0x8c };
};

class SkinPainter {
public:
    SkinPainter(QPainter& painter, Look look, QString flavour);

    // Whole-window backdrop: rounded body, header band with title, panels.
    void Backdrop(const QSize& size, const QStringList& title);
    void Card(const QRect& rect, const QString& caption);
    void Bar(const QRect& rect);

    // One control in this picture's look. `style` is the kind ("key", "button", ...),
    // `args` its further values from the skin file.
    void Control(const QRect& rect, const QString& style, const QStringList& args);

    // A stand-alone bitmap of the lighting controls (`kind` and its arguments).
    void Bitmap(const QSize& size, const QString& kind, const QStringList& args);

private:
    void KeyCap(const QRect& r, const QString& legend, const QColor& accent, int pixelSize);
    void TextButton(const QRect& r, const QString& legend, bool record);
    void Tab(const QRect& r);
    void Segment(const QRect& r, const QString& legend);
    void Led(const QRect& r, const QString& label);
    void Icon(const QRect& r, const QString& glyph);
    void Glyph(const QRectF& r, const QString& glyph, const QColor& colour);
    void Logo(const QRect& r);
    void FlipFrame(const QRect& r);
    void FlipToggle(const QRect& r, bool left);
    void Plate(const QRect& r);
    void Page(const QRect& r);
    void Legend(const QRectF& r, const QString& text, const QColor& colour, int pixelSize, bool bold);
    QColor Muted(const QColor& c) const;

    QPainter& p_;
    Look look_;
    QString flavour_;
    Palette pal_;
    bool muted_;
};

} // namespace vexlo::skingen
