// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/ImageSlider.h"

#include "settings/TextFormat.h"
#include "ui/widgets/AccessibleWidgets.h"
#include "ui/widgets/KeyboardFocus.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace vexlo::ui {
namespace {
constexpr int kThumb = 28;
}

ImageSlider::ImageSlider(QWidget* parent, int controlId)
    : QWidget(parent)
    , controlId_(controlId)
{
    InstallAccessibleControls();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void ImageSlider::SetPosition(int position)
{
    position_ = std::clamp(position, kMinimum, kMaximum);
    PositionShown();
}

void ImageSlider::StepTo(int position)
{
    Post(position);
}

void ImageSlider::SetAccessibleLabel(const QString& label, const QString& format)
{
    label_ = label;
    nameFormat_ = format;
    PositionShown();
}

void ImageSlider::PositionShown()
{
    update();
    if (!nameFormat_.isEmpty()) {
        // The numbers first: a '%' in the label is then never read as a conversion.
        std::string name = settings::FormatWithInteger(nameFormat_.toStdString(), position_);
        name = settings::FormatWithInteger(name, kMaximum);
        name = settings::FormatWithString(name, label_.toStdString());
        const QString shown = QString::fromStdString(name);
        if (shown != accessibleName())
            setAccessibleName(shown);
    }
    if (QAccessible::isActive() && position_ != announced_) {
        announced_ = position_;
        QAccessibleValueChangeEvent event(this, position_);
        QAccessible::updateAccessibility(&event);
    }
}

void ImageSlider::SetThumbImage(const QImage& thumb)
{
    thumb_ = thumb;
    update();
}

QRect ImageSlider::ThumbRect() const
{
    const int span = std::max(1, width() - kThumb);
    const int x = span * (position_ - kMinimum) / (kMaximum - kMinimum);
    return QRect(x, (height() - kThumb) / 2, kThumb, kThumb);
}

int ImageSlider::PositionAt(int x) const
{
    const int span = std::max(1, width() - kThumb);
    const int rel = std::clamp(x - kThumb / 2, 0, span);
    return kMinimum + (rel * (kMaximum - kMinimum) + span / 2) / span;
}

void ImageSlider::Post(int position)
{
    position_ = std::clamp(position, kMinimum, kMaximum);
    PositionShown();
    emit sliderPosition(uint32_t(controlId_), position_);
}

void ImageSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cy = height() / 2.0;
    const QRectF track(kThumb / 2.0, cy - 2.5, width() - kThumb, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2c, 0x31, 0x3c));
    p.drawRoundedRect(track, 2.5, 2.5);
    const QRect thumb = ThumbRect();
    p.setBrush(QColor(0x3d, 0xa5, 0xff));
    p.drawRoundedRect(
        QRectF(track.left(), track.top(), thumb.center().x() - track.left(), track.height()), 2.5, 2.5);
    p.setBrush(QColor(0x4a, 0x52, 0x60));
    for (int i = kMinimum; i <= kMaximum; ++i) {
        const qreal x = track.left() + track.width() * (i - kMinimum) / (kMaximum - kMinimum);
        p.drawEllipse(QPointF(x, cy), 1.5, 1.5);
    }
    if (!thumb_.isNull()) {
        p.drawImage(thumb, thumb_);
    } else {
        p.setBrush(Qt::white);
        p.drawEllipse(thumb.adjusted(4, 4, -4, -4));
    }
    if (hasFocus())
        DrawFocusMark(p, rect());
}

void ImageSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    setFocus();
    Post(PositionAt(int(event->position().x())));
}

void ImageSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging_)
        return;
    const int at = PositionAt(int(event->position().x()));
    if (at != position_)
        Post(at);
}

void ImageSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton)
        return;
    dragging_ = false;
    Post(PositionAt(int(event->position().x())));
}

void ImageSlider::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        Post(position_ - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        Post(position_ + 1);
        break;
    case Qt::Key_PageUp:
        Post(position_ - 2);
        break;
    case Qt::Key_PageDown:
        Post(position_ + 2);
        break;
    case Qt::Key_Home:
        Post(kMinimum);
        break;
    case Qt::Key_End:
        Post(kMaximum);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ImageSlider::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0)
        return;
    Post(position_ + (delta > 0 ? 1 : -1));
    event->accept();
}

} // namespace vexlo::ui
