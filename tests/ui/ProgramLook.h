// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program's look (style, palette, style sheet) for one test, as the program sets it.
#include "UiTestMain.h"

#include "ui/app/HelpPage.h"

#include <QApplication>
#include <QPalette>

namespace vexlo::ui {

class ProgramLook {
public:
    ProgramLook()
        : palette_(QApplication::palette())
    {
        ApplyProgramLook(TestApp());
    }
    ~ProgramLook()
    {
        TestApp().setStyleSheet(QString());
        TestApp().setPalette(palette_);
        QApplication::setStyle("Fusion");
    }
    ProgramLook(const ProgramLook&) = delete;
    ProgramLook& operator=(const ProgramLook&) = delete;

private:
    QPalette palette_;
};

} // namespace vexlo::ui
