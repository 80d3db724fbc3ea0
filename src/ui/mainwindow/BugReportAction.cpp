// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/BugReportAction.h"

#include "session/KeyboardReport.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

namespace vexlo::ui {

void SaveBugReport(
    session::SessionPrompts& prompts, const settings::Texts& texts, device::HidBackend& backend)
{
    session::DoctorOptions options;
    // This program is the one running: its own note tells the tray and the bus name.
    options.desktop = session::ReadDesktopFacts(true);
    session::ReportEnvironment environment;
    environment.program = ("vexlo " + QCoreApplication::applicationVersion()).toStdString();
    environment.qtVersion = qVersion();
    session::SaveKeyboardReport(prompts, texts, backend, options, environment);
}

} // namespace vexlo::ui
