// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "device/PresenceSink.h"

#include <QIcon>

namespace vexlo::ui {

// A keyboard glyph for one of the device's tray icon numbers (device/PresenceSink.h;
// kTrayIconDisconnected is also the program's main icon): grey when disconnected, lit when connected, in the
// alternative colours for 142. Unknown ids give the disconnected icon.
QIcon TrayIconFor(int iconId);

} // namespace vexlo::ui
