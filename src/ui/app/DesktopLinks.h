// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace vexlo::desktop {
class DesktopBus;
}

namespace vexlo::ui {

class CVexloDlg;

// Hands what desktop scripts tell the program's bus object to the window: focus changes to
// automatic profile switching, idle changes to the idle lights.
void ConnectDesktopBus(desktop::DesktopBus& bus, CVexloDlg& window);

} // namespace vexlo::ui
