// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "ui/common/TextLookup.h"

class QWidget;

namespace vexlo::session {
class ConfigSession;
}

namespace vexlo::ui {

class WindowPrompts;

// The button menu's commands that carry the keyboard's setup to and from files: restore and
// backup of the configuration image, import and export as text, and the restore of the
// keyboard as it was first found (asked first over `window`, naming the date of the copy;
// told when no copy is kept yet).
namespace backupcommand {
inline constexpr int ID_MENU_RESTORE = 32776;
inline constexpr int ID_MENU_BACKUP = 32777;
inline constexpr int ID_MENU_EXPORT_TEXT = 32778;
inline constexpr int ID_MENU_IMPORT_TEXT = 32779;
inline constexpr int ID_MENU_RESTORE_FIRST = 32780;
} // namespace backupcommand

// Runs one of the commands above on `session` (null: nothing happens) and returns true;
// false for any other command. The window's thread only.
bool RunBackupCommand(
    int id, session::ConfigSession* session, WindowPrompts& prompts, QWidget& window, const TextLookup& text);

} // namespace vexlo::ui
