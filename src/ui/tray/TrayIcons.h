#pragma once
#include <QIcon>

namespace vexlo::ui {

// Icon resources of the tray and the window.
inline constexpr int TRAY_ICON_DISCONNECTED = 128; // also the program's main icon
inline constexpr int TRAY_ICON_CONNECTED = 141;
inline constexpr int TRAY_ICON_ALT = 142;

// A keyboard glyph: grey when disconnected, lit when connected, in the alternative colours
// for 142. Unknown ids give the disconnected icon.
QIcon TrayIconFor(int iconId);

} // namespace vexlo::ui
