#include "ui/app/CVexloApp.h"
#include "ui/app/HelpPage.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName("vexlo");
    app.setStyleSheet(vexlo::ui::ProgramStyleSheet());
    vexlo::ui::CVexloApp::Options options;
    options.arguments = app.arguments().mid(1);
    vexlo::ui::CVexloApp program(std::move(options));
    return program.Run(app);
}
