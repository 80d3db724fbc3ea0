// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/ProgramStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

namespace vexlo::ui {

namespace {

const QColor kFrame(0x8a, 0x92, 0xa0);
const QColor kFrameActive(0x3d, 0xa5, 0xff);
const QColor kFill(0x2a, 0x30, 0x3b);
const QColor kTicked(0x1f, 0x7a, 0xd1);
const QColor kDisabledFrame(0x4a, 0x51, 0x5c);

} // namespace

ProgramStyle::ProgramStyle()
    : QProxyStyle(QStyleFactory::create("Fusion"))
{
}

void ProgramStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool enabled = option->state & State_Enabled;
    const bool on = option->state & State_On;
    const bool partly = option->state & State_NoChange;
    const bool active = enabled && (option->state & (State_MouseOver | State_HasFocus));
    const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(!enabled ? kDisabledFrame : active ? kFrameActive : kFrame, 1.2));
    painter->setBrush((on || partly) && enabled ? kTicked : kFill);
    painter->drawRoundedRect(box, 2.5, 2.5);
    const QColor mark = enabled ? Qt::white : kFrame;
    if (on) {
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.3);
        painter->setPen(QPen(mark, qMax(1.6, box.width() / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(tick);
    } else if (partly) {
        painter->setPen(QPen(mark, qMax(1.6, box.width() / 7.0), Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(QPointF(box.left() + box.width() * 0.25, box.center().y()),
            QPointF(box.right() - box.width() * 0.25, box.center().y()));
    }
    painter->restore();
}

} // namespace vexlo::ui
