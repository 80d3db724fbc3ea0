// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/PictureButton.h"

#include "ui/widgets/AccessibleWidgets.h"
#include "ui/widgets/KeyboardFocus.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

namespace vexlo::ui {

PictureButton::PictureButton(QWidget* parent)
    : FittedLabel(parent)
{
    InstallAccessibleControls();
    setFocusPolicy(Qt::TabFocus);
}

void PictureButton::SetToggle(Toggle toggle)
{
    if (toggle == toggle_)
        return;
    toggle_ = toggle;
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void PictureButton::paintEvent(QPaintEvent* event)
{
    FittedLabel::paintEvent(event);
    if (hasFocus()) {
        QPainter painter(this);
        DrawFocusMark(painter, rect());
    }
}

void PictureButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat())
            emit activated();
        event->accept();
        return;
    default:
        FittedLabel::keyPressEvent(event);
    }
}

} // namespace vexlo::ui
