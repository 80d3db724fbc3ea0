// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/KeyColourLayer.h"

#include "ui/skin/CPngButton.h"
#include "ui/skin/ColourBlend.h"
#include "ui/widgets/KeyboardFocus.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <unordered_map>

namespace vexlo::ui {

KeyColourLayer::KeyColourLayer(QWidget* window)
    : QWidget(window)
{
    // Every pixel of the layer comes from its picture: nothing behind it is drawn first.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    window->installEventFilter(this);
    hide();
}

void KeyColourLayer::SetKey(std::size_t index, CPngButton* button, const QColor& colour, int blend, bool on)
{
    if (keys_.size() <= index)
        keys_.resize(index + 1);
    Key& key = keys_[index];
    if (key.button != button) {
        key.button = button;
        stale_ = true;
    }
    if (key.on != on) {
        keysOn_ += int(on) - int(key.on);
        if (button)
            switched_ += button->geometry();
    } else if (on && (key.colour != colour || key.blend != blend)) {
        recoloured_.push_back(index);
    }
    key.colour = colour;
    key.blend = blend;
    key.on = on;
}

void KeyColourLayer::Commit()
{
    if (keysOn_ == 0 || stale_ || isHidden()) {
        recoloured_.clear();
        switched_ = QRegion();
        stale_ = true;
        if (keysOn_ == 0) {
            hide();
            return;
        }
        if (isHidden()) {
            raise();
            show();
        }
        // A hidden window's widgets are taken when it shows.
        if (parentWidget()->isVisible()) {
            Rebuild();
            update();
        }
        return;
    }
    // Only the keys that changed are painted and pushed to the screen, not the rectangle
    // around them: a sparkle or rain frame changes a few keys far apart.
    QRegion dirty;
    for (std::size_t index : recoloured_) {
        const Key& key = keys_[index];
        if (!key.on || !key.button)
            continue;
        ShowKey(key);
        dirty += key.button->geometry();
    }
    recoloured_.clear();
    // A key turned on or off paints itself with or without its colour.
    for (const QRect& area : switched_)
        RenderUnder(area);
    dirty += switched_;
    switched_ = QRegion();
    if (!dirty.isEmpty())
        update(dirty.translated(-pos()));
}

void KeyColourLayer::ShowKey(const Key& key)
{
    const QRect at = key.button->geometry();
    if (key.coveredByOther) {
        RenderUnder(at);
        return;
    }
    // The same pixels the button paints for itself, without a paint of the button; an image
    // button above it keeps its own pixels.
    const QImage image = key.button->CurrentImage();
    const QPoint source = key.button->SourceRect().topLeft();
    for (const QRect& part : key.shown)
        BlendColourOver(picture_, part.topLeft() - pos(), image,
            QRect(source + (part.topLeft() - at.topLeft()), part.size()), key.colour, key.blend);
}

void KeyColourLayer::Rebuild()
{
    stale_ = false;
    keysArea_ = QRect();
    for (const Key& key : keys_)
        if (key.button)
            keysArea_ |= key.button->geometry();
    setGeometry(keysArea_);
    picture_ = QImage(keysArea_.size(), QImage::Format_RGB32);
    picture_.fill(Qt::black);

    // Every widget under the layer is watched for changes of its look. Of a key under an
    // image button (which paints all its pixels) only the rest is blended; a key under
    // another widget is taken from the window as a whole.
    std::unordered_map<const QWidget*, int> stacking;
    std::vector<const QWidget*> above;
    int place = 0;
    for (QObject* child : parentWidget()->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == this || widget->isWindow() || !widget->geometry().intersects(keysArea_))
            continue;
        widget->installEventFilter(this);
        stacking[widget] = place++;
        above.push_back(widget);
    }
    for (Key& key : keys_) {
        key.coveredByOther = false;
        key.shown = QRegion();
        if (!key.button)
            continue;
        const QRect at = key.button->geometry();
        key.shown = at;
        const auto found = stacking.find(key.button);
        const int own = found == stacking.end() ? -1 : found->second;
        for (std::size_t i = std::size_t(own + 1); i < above.size(); ++i) {
            const QWidget* widget = above[i];
            if (!widget->isVisible() || !widget->geometry().intersects(at))
                continue;
            const auto* image = qobject_cast<const CPngButton*>(widget);
            if (image && !image->CurrentImage().isNull())
                key.shown -= widget->geometry();
            else
                key.coveredByOther = true;
        }
    }
    RenderUnder(keysArea_);
}

void KeyColourLayer::RenderUnder(const QRect& area)
{
    const QRect part = area & keysArea_;
    if (part.isEmpty() || !parentWidget())
        return;
    const QPoint origin = keysArea_.topLeft();
    QPainter painter(&picture_);
    painter.setClipRect(part.translated(-origin));
    parentWidget()->render(&painter, part.topLeft() - origin, QRegion(part), QWidget::DrawWindowBackground);
    for (QObject* child : parentWidget()->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget == this || widget->isWindow() || !widget->isVisible())
            continue;
        const QRect covered = widget->geometry() & part;
        if (covered.isEmpty())
            continue;
        widget->render(&painter, covered.topLeft() - origin, QRegion(covered.translated(-widget->pos())),
            QWidget::DrawChildren);
    }
}

void KeyColourLayer::RefreshUnder(const QRect& area)
{
    if (!isVisible() || stale_)
        return;
    const bool queued = !pending_.isEmpty();
    pending_ += area;
    if (!queued)
        QMetaObject::invokeMethod(this, &KeyColourLayer::FlushPending, Qt::QueuedConnection);
}

void KeyColourLayer::FlushPending()
{
    const QRegion pending = pending_;
    pending_ = QRegion();
    if (!isVisible() || stale_)
        return;
    for (const QRect& area : pending) {
        RenderUnder(area);
        update(area.translated(-pos()));
    }
}

bool KeyColourLayer::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    if (widget == parentWidget()) {
        // While the window was hidden, what lies under the layer was not followed.
        if (event->type() == QEvent::Show && keysOn_ > 0 && !isHidden())
            Rebuild();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // A click may change any widget here (the flip buttons change the top row).
        RefreshUnder(keysArea_);
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        update(widget->geometry().translated(-pos()));
        break;
    case QEvent::KeyRelease:
        // Space and Enter press a key as the mouse does.
        RefreshUnder(keysArea_);
        break;
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::EnabledChange:
    case QEvent::Show:
    case QEvent::Hide:
        RefreshUnder(widget->geometry());
        break;
    case QEvent::Move:
        RefreshUnder(widget->geometry() | QRect(static_cast<QMoveEvent*>(event)->oldPos(), widget->size()));
        break;
    case QEvent::Resize:
        RefreshUnder(widget->geometry() | QRect(widget->pos(), static_cast<QResizeEvent*>(event)->oldSize()));
        break;
    default:
        break;
    }
    return false;
}

void KeyColourLayer::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    for (const QRect& area : event->region())
        painter.drawImage(area.topLeft(), picture_, area);
    // The focused key's mark lies under the layer: it is drawn again on top.
    const QWidget* focused = QApplication::focusWidget();
    for (const Key& key : keys_)
        if (focused && key.button == focused) {
            painter.setClipRegion(key.shown.translated(-pos()));
            DrawFocusMark(painter, key.button->geometry().translated(-pos()));
        }
}

} // namespace vexlo::ui
