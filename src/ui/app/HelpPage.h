// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QPalette>
#include <QString>

namespace vexlo::ui {

// Opens "index.html" of the help folder with the desktop's browser; the outcome is ignored.
void OpenHelpPage(const QString& helpFolder);

// The dark style sheet of the program's plain widgets (labels, lists, boxes, menus).
QString ProgramStyleSheet();
// The dark palette under it, which also the toolkit's own dialogs (files, colours) take.
QPalette ProgramPalette();

} // namespace vexlo::ui
