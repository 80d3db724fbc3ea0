// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/app/CVexloApp.h"
#include "ui/app/CommandLine.h"
#include "ui/app/HelpPage.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    // The usage text needs no display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (vexlo::ui::CommandLine::Parse(arguments).help) {
        std::fputs(vexlo::ui::CommandLine::HelpText(), stdout);
        return 0;
    }
    QApplication app(argc, argv);
    // The name is the X11 class (the desktop entry's StartupWMClass); the display name is
    // the one name every window and box shows.
    app.setApplicationName("vexlo");
    app.setApplicationVersion(VEXLO_VERSION);
    app.setApplicationDisplayName(vexlo::ui::kProgramDisplayName);
    app.setDesktopFileName(VEXLO_APP_ID);
    vexlo::ui::ApplyProgramLook(app);
    vexlo::ui::CVexloApp::Options options;
    options.arguments = app.arguments().mid(1);
    vexlo::ui::CVexloApp program(std::move(options));
    return program.Run(app);
}
