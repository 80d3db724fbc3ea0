// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QRect>

class QObject;
class QPainter;
class QWidget;

namespace vexlo::ui {

// The keyboard focus as the skin shows it: a dotted light rectangle over a dark one, 1 px
// each, inset by kFocusMarkInset so it never covers a control's legend; readable on light
// and dark pictures alike.
inline constexpr int kFocusMarkInset = 2;
void DrawFocusMark(QPainter& painter, const QRect& controlRect);

// Tab order of a window in reading order: every focusable control (no part of another one)
// from left to right within a row and rows from top to bottom, a row being the controls
// whose tops lie above the middle of its first control. Hidden controls keep their place.
void SetReadingTabOrder(QWidget& window);

// Marks a control that only shows something (a page background, an indicator): it takes no
// focus and assistive tools see a picture, not a button. Call before the control is shown
// or changed: assistive tools keep what they were first told.
void SetDecorative(QWidget& control);
bool IsDecorative(const QObject& control);

} // namespace vexlo::ui
