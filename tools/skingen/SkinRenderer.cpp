// SPDX-License-Identifier: GPL-3.0-or-later

#include "SkinRenderer.h"

#include "SkinPainter.h"
#include "settings/IniFile.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <cstdio>

namespace vexlo::skingen {
namespace {

using settings::IniFile;

// Splitting the empty text of a missing key on ',' still gives one empty part, so callers test the
// number of parts, not whether the list is empty.
QString Get(const IniFile& ini, const char* section, const std::string& key)
{
    return QString::fromStdString(ini.GetString(section, key, "", 2048));
}

// "x,y,w,h" of a BUTTONINFO key; an empty rectangle when the key is missing.
QRect Place(const IniFile& ini, const std::string& key)
{
    const QStringList parts = Get(ini, "BUTTONINFO", key).split(',');
    // Parts after the fourth are ignored. A part that is not a number reads as 0, so "10,20,x,30"
    // gives a rectangle of width 0, which RenderSet treats like a missing key.
    if (parts.size() < 4)
        return {};
    return QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
}

// Only reports; the caller has to turn the failure into its own false result.
void Fail(const QString& what)
{
    std::fprintf(stderr, "skingen: %s\n", qPrintable(what));
}

} // namespace

// Touches no files. The output folder must exist before RenderAll, since Save does not create it.
SkinRenderer::SkinRenderer(const QString& iniFile, const QDir& outFolder)
    : ini_(iniFile)
    , out_(outFolder)
{
}

// The extension of `name` picks the file format, ignoring case; anything but .jpg and .bmp is
// written as PNG.
bool SkinRenderer::Save(const QImage& image, const QString& name)
{
    const QString path = out_.filePath(name);
    const bool jpeg = name.endsWith(".jpg", Qt::CaseInsensitive);
    const char* format = jpeg ? "JPG" : (name.endsWith(".bmp", Qt::CaseInsensitive) ? "BMP" : "PNG");
    // JPEG and BMP get an opaque copy; PNG keeps the alpha channel.
    const QImage toWrite = jpeg || name.endsWith(".bmp", Qt::CaseInsensitive)
        ? image.convertToFormat(QImage::Format_RGB32)
        : image;
    // A quality of -1 leaves the choice to Qt.
    if (!toWrite.save(path, format, jpeg ? 97 : -1)) {
        Fail("cannot write " + path);
        return false;
    }
    return true;
}

bool SkinRenderer::RenderAll()
{
    const IniFile ini(ini_.toStdString());
    const QStringList size = Get(ini, "BACKDROP", "Size").split(',');
    if (size.size() != 2) {
        Fail(ini_ + ": BACKDROP Size missing");
        return false;
    }
    // Set before any Render call, because the background, mask and set pictures all take their
    // size from these members.
    width_ = size[0].toInt();
    height_ = size[1].toInt();
    const QString main = Get(ini, "SCREEN", "Main");
    const QString mask = Get(ini, "SCREEN", "Mask");
    if (main.isEmpty()) {
        Fail(ini_ + ": SCREEN Main missing");
        return false;
    }
    bool ok = RenderBackground(main) && RenderMask(mask.isEmpty() ? main : mask);
    // Each set is rendered before `ok` is looked at, so one failed set does not stop the next. An
    // empty Sets value renders none.
    for (const QString& set : Get(ini, "BACKDROP", "Sets").split(',', Qt::SkipEmptyParts))
        ok = RenderSet(set.trimmed()) && ok;
    return RenderBitmaps() && ok;
}

namespace {

// Shared by the background and the state pictures, so both have the same backdrop under the
// controls. Pieces are drawn in the order KeyNames returns them, later ones over earlier ones.
void PaintBackdrop(const IniFile& ini, const QSize& size, SkinPainter& skin)
{
    skin.Backdrop(size, Get(ini, "BACKDROP", "Title").split(','));
    const auto doc = ini.Load();
    for (const std::string& key : doc.KeyNames("BACKDROP")) {
        const QStringList v = Get(ini, "BACKDROP", key).split(',');
        // Skips entries of the section that are not rectangles, such as Size with its two parts. A
        // longer Title gets past this but matches neither prefix below.
        if (v.size() < 4)
            continue;
        const QRect r(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
        const QString k = QString::fromStdString(key);
        // The prefix alone picks the drawing, so keys like "Card1" and "Card2" can stand side by
        // side. Without a fifth part the caption is empty.
        if (k.startsWith("Card", Qt::CaseInsensitive))
            skin.Card(r, v.value(4));
        else if (k.startsWith("Bar", Qt::CaseInsensitive))
            skin.Bar(r);
    }
}

} // namespace

bool SkinRenderer::RenderBackground(const QString& name)
{
    const IniFile ini(ini_.toStdString());
    QImage image(width_, height_, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    SkinPainter skin(painter, Look::Normal, QString());
    PaintBackdrop(ini, image.size(), skin);
    painter.end();
    return Save(image, name);
}

bool SkinRenderer::RenderMask(const QString& name)
{
    // Pure white is cut out of the window; the body is drawn without anti-aliasing so
    // that no grey edge pixels stay behind.
    QImage image(width_, height_, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Without a pen the fill covers exactly width_ by height_, with no outline reaching past it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRect(0, 0, width_, height_), 14, 14);
    painter.end();
    return Save(image, name);
}

// Draws the whole picture anew for each of the four looks, so no state shows through another.
bool SkinRenderer::RenderSet(const QString& set)
{
    const IniFile ini(ini_.toStdString());
    const auto doc = ini.Load();
    const struct {
        Look look;
        const char* suffix;
    } states[] = { { Look::Normal, "_normal.jpg" }, { Look::Hover, "_over.jpg" },
        { Look::Pressed, "_down.jpg" }, { Look::Disabled, "_disable.jpg" } };
    bool ok = true;
    for (const auto& state : states) {
        QImage image(width_, height_, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        SkinPainter skin(painter, state.look, set);
        PaintBackdrop(ini, image.size(), skin);
        // Controls of every set first, then those drawn only in this set's pictures (the
        // buttons of one page must not show in the page backgrounds of the others).
        for (const std::string& section : { std::string("LOOK"), "LOOK." + set.toStdString() }) {
            for (const std::string& key : doc.KeyNames(section)) {
                const QRect rect = Place(ini, key);
                if (rect.isEmpty()) {
                    Fail(ini_ + ": " + QString::fromStdString(section) + " names "
                        + QString::fromStdString(key) + " that BUTTONINFO lacks");
                    // The picture is still saved without this control, but the set counts as
                    // failed.
                    ok = false;
                    continue;
                }
                // "style" or "style,argument": the argument is the rest of the value, commas
                // included (the comma key's legend is ",").
                const QString look = Get(ini, section.c_str(), key);
                const qsizetype comma = look.indexOf(',');
                // With no comma the index is -1, and left(-1) returns the whole value as the
                // style. For "key,,", the index is 3: the style is "key" and the single argument
                // is ",".
                const QString style = look.left(comma).trimmed();
                const QStringList args = comma < 0 ? QStringList() : QStringList { look.mid(comma + 1) };
                skin.Control(rect, style, args);
            }
        }
        painter.end();
        ok = Save(image, set + state.suffix) && ok;
    }
    return ok;
}

// Each key is the output file name, and its value is width, height, kind, then the arguments for
// that kind.
bool SkinRenderer::RenderBitmaps()
{
    const IniFile ini(ini_.toStdString());
    bool ok = true;
    for (const std::string& key : ini.Load().KeyNames("BITMAPS")) {
        QStringList v = Get(ini, "BITMAPS", key).split(',');
        if (v.size() < 3) {
            Fail(ini_ + ": bad BITMAPS entry " + QString::fromStdString(key));
            ok = false;
            continue;
        }
        const QSize size(v[0].toInt(), v[1].toInt());
        const QString kind = v[2].trimmed();
        // Drops the three parts already read, so "40,20,led,A,B" passes on "A" and "B".
        v.erase(v.begin(), v.begin() + 3);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        SkinPainter skin(painter, Look::Normal, QString());
        skin.Bitmap(size, kind, v);
        painter.end();
        // A width or height of 0 gives a null image, which cannot be saved and so makes the result
        // false.
        ok = Save(image, QString::fromStdString(key)) && ok;
    }
    return ok;
}

} // namespace vexlo::skingen
