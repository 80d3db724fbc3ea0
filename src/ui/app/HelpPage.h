// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QApplication>
#include <QPalette>
#include <QString>

namespace vexlo::ui {

// The dark style sheet of the program's plain widgets (labels, lists, boxes, menus).
QString ProgramStyleSheet();
// The dark palette under it, which also the toolkit's own dialogs (files, colours) take.
QPalette ProgramPalette();
// Gives the application the program's look: style, palette and style sheet.
void ApplyProgramLook(QApplication& app);

} // namespace vexlo::ui
