// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/KeyboardFocus.h"

#include "ui/widgets/AccessibleWidgets.h"

#include <QPainter>
#include <QPen>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace vexlo::ui {
namespace {

constexpr const char* kDecorativeProperty = "vexloDecorative";
const QColor kMarkDark(0x10, 0x12, 0x16);
const QColor kMarkLight(0xff, 0xff, 0xff);

// A control whose focus Tab gives, and which no other focusable control holds.
bool TabStop(const QWidget& window, const QWidget& w)
{
    if (w.window() != &window || !(w.focusPolicy() & Qt::TabFocus))
        return false;
    for (const QWidget* up = w.parentWidget(); up && up != &window; up = up->parentWidget())
        if (up->focusPolicy() != Qt::NoFocus)
            return false;
    return true;
}

} // namespace

void DrawFocusMark(QPainter& painter, const QRect& controlRect)
{
    const QRect mark
        = controlRect.adjusted(kFocusMarkInset, kFocusMarkInset, -kFocusMarkInset - 1, -kFocusMarkInset - 1);
    if (mark.width() < 2 || mark.height() < 2)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kMarkDark, 1, Qt::SolidLine));
    painter.drawRect(mark);
    painter.setPen(QPen(kMarkLight, 1, Qt::DotLine));
    painter.drawRect(mark);
    painter.restore();
}

void SetReadingTabOrder(QWidget& window)
{
    struct Stop {
        QWidget* widget;
        QRect at;
    };
    std::vector<Stop> stops;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (TabStop(window, *w))
            stops.push_back({ w, QRect(w->mapTo(&window, QPoint(0, 0)), w->size()) });
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
        return a.at.top() != b.at.top() ? a.at.top() < b.at.top() : a.at.left() < b.at.left();
    });
    // Rows: a control joins the row while its top lies above the middle of the row's first one.
    for (std::size_t first = 0; first < stops.size();) {
        std::size_t end = first + 1;
        while (end < stops.size() && stops[end].at.top() < stops[first].at.center().y())
            ++end;
        std::stable_sort(stops.begin() + std::ptrdiff_t(first), stops.begin() + std::ptrdiff_t(end),
            [](const Stop& a, const Stop& b) { return a.at.left() < b.at.left(); });
        first = end;
    }
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].widget, stops[i].widget);
}

void SetDecorative(QWidget& control)
{
    InstallAccessibleControls();
    control.setFocusPolicy(Qt::NoFocus);
    control.setProperty(kDecorativeProperty, true);
}

bool IsDecorative(const QObject& control)
{
    return control.property(kDecorativeProperty).toBool();
}

} // namespace vexlo::ui
