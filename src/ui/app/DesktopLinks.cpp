// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/app/DesktopLinks.h"

#include "desktop/DesktopBus.h"
#include "ui/autoprofile/AutoProfileView.h"
#include "ui/idle/IdleLightsView.h"
#include "ui/mainwindow/CVexloDlg.h"

namespace vexlo::ui {

void ConnectDesktopBus(desktop::DesktopBus& bus, CVexloDlg& window)
{
    CVexloDlg* w = &window;
    QObject::connect(&bus, &desktop::DesktopBus::focusReported, w,
        [w](const session::FocusedWindow& focused) { w->autoProfile().Controller().OnFocus(focused); });
    QObject::connect(
        &bus, &desktop::DesktopBus::idleReported, w, [w](bool idle) { w->idleLights().OnIdle(idle); });
}

} // namespace vexlo::ui
