#include "ui/mainwindow/KeyColourLayer.h"

#include <QPaintEvent>
#include <QPainter>

#include <utility>
#include <vector>

namespace vexlo::ui {

KeyColourLayer::KeyColourLayer(QWidget* window)
    : QWidget(window)
{
    // Every pixel of the layer is a frame pixel and painted in full: nothing behind it needs
    // to be drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setGeometry(window->rect());
    hide();
}

void KeyColourLayer::DrawFrame(QPainter& painter, const QRect& rect, const QColor& colour)
{
    // The same pen and rectangle as a key button's border mode, so the look is the same.
    painter.setPen(QPen(colour, kFrameWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
}

namespace {

// The painted pixels of an image as few rectangles: rows with the same runs of painted pixels
// are joined (a region made from a bitmap keeps one band per row, which makes every fill and
// every repaint request of a frame cost dozens of rectangles).
QRegion PaintedPixels(const QImage& image)
{
    using Runs = std::vector<std::pair<int, int>>; // [from, to) in x
    const auto runsOf = [&image](int y) {
        Runs runs;
        for (int x = 0; x < image.width();) {
            if (qAlpha(image.pixel(x, y)) == 0) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < image.width() && qAlpha(image.pixel(x, y)) != 0)
                ++x;
            runs.emplace_back(from, x);
        }
        return runs;
    };
    std::vector<QRect> rects;
    for (int y = 0; y < image.height();) {
        const Runs runs = runsOf(y);
        int rows = 1;
        while (y + rows < image.height() && runsOf(y + rows) == runs)
            ++rows;
        for (const auto& [from, to] : runs)
            rects.emplace_back(from, y, to - from, rows);
        y += rows;
    }
    QRegion region;
    region.setRects(rects.data(), int(rects.size()));
    return region;
}

} // namespace

QRegion KeyColourLayer::Frame(const QRect& rect)
{
    // Exactly the pixels the frame paints (its corners are not all painted), found once per
    // key size.
    if (rect.isEmpty())
        return {};
    auto known = frameShapes_.find(rect.size());
    if (known == frameShapes_.end()) {
        QImage shape(rect.size(), QImage::Format_ARGB32_Premultiplied);
        shape.fill(Qt::transparent);
        QPainter painter(&shape);
        DrawFrame(painter, shape.rect(), Qt::black);
        painter.end();
        known = frameShapes_.emplace(rect.size(), PaintedPixels(shape)).first;
    }
    return known->second.translated(rect.topLeft());
}

void KeyColourLayer::SetKey(std::size_t index, const QRect& rect, const QColor& colour, bool on)
{
    if (keys_.size() <= index)
        keys_.resize(index + 1);
    Key& key = keys_[index];
    if (key.on == on && key.rect == rect && (!on || key.colour == colour))
        return;
    if (key.on != on || key.rect != rect) {
        framesOn_ += int(on) - int(key.on);
        maskStale_ = true;
        // The old frame's pixels go back to what lies under the layer.
        if (key.on && parentWidget())
            parentWidget()->update(key.rect);
    } else {
        recoloured_.push_back(index);
    }
    if (key.rect != rect || key.frame.isEmpty())
        key.frame = Frame(rect);
    key.rect = rect;
    key.colour = colour;
    key.on = on;
}

void KeyColourLayer::Commit()
{
    // Only frame pixels are asked for: a request beyond them would repaint the window and
    // the buttons behind. Many small requests cost more to merge than one for every frame.
    if (recoloured_.size() > kFewFrames)
        update(frames_);
    else
        for (std::size_t index : recoloured_)
            update(keys_[index].frame);
    recoloured_.clear();
    if (!maskStale_)
        return;
    maskStale_ = false;
    if (framesOn_ == 0) {
        hide();
        return;
    }
    frames_ = QRegion();
    for (const Key& key : keys_)
        if (key.on)
            frames_ += key.frame;
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    setMask(frames_);
    raise();
    show();
    update(frames_);
}

void KeyColourLayer::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    for (const Key& key : keys_) {
        if (!key.on || !dirty.intersects(key.rect))
            continue;
        // The frame's own pixels, filled: the same pixels the pen draws, without stroking.
        for (const QRect& part : key.frame)
            painter.fillRect(part, key.colour);
    }
}

} // namespace vexlo::ui
