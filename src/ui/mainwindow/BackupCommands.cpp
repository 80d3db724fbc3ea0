// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/BackupCommands.h"

#include "session/ConfigSession.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"
#include "ui/common/WindowPrompts.h"

namespace vexlo::ui {

using namespace backupcommand;

namespace {

// Turns the menu commands for backup, restore and text import or export into calls on the
// session's two transfer objects. A command is claimed by its id before the session is looked at,
// so the window's command chain ends here even when no session can act on it. Going back to the
// first found setup has a helper of its own, because it must find a copy and get a yes before it
// imports.
void RestoreFirstFound(
    session::ConfigSession& session, WindowPrompts& prompts, QWidget& window, const TextLookup& text)
{
    const std::optional<session::SafetyCopy> copy = session.TextTransfer().FirstFoundCopy();
    if (!copy) {
        prompts.ShowMessage(settings::textkey::SAFETY_RESTORE_NONE);
        return;
    }
    const QString question = QString::fromStdString(
        settings::FormatWithString(text(settings::textkey::SAFETY_RESTORE_PROMPT).toStdString(), copy->date));
    if (AskYesNoOver(&window, question))
        session.TextTransfer().ImportFile(copy->path);
}

} // namespace

bool RunBackupCommand(
    int id, session::ConfigSession* session, WindowPrompts& prompts, QWidget& window, const TextLookup& text)
{
    // The five ids run without a gap from 32776 to 32780, so two comparisons pick them out; 32781
    // is left to the next handler. A new command needs this range widened as well as a case.
    if (id < ID_MENU_RESTORE || id > ID_MENU_RESTORE_FIRST)
        return false;
    if (!session)
        return true;
    switch (id) {
    case ID_MENU_BACKUP:
        session->Transfer().Backup();
        break;
    case ID_MENU_RESTORE: {
        const session::RestoreResult restored = session->Transfer().Restore();
        if (restored == session::RestoreResult::KeyboardFailed
            || restored == session::RestoreResult::MacrosTooLong)
            prompts.ShowMessage(settings::textkey::MAIN_PROMPT_RESTORE_PENDING);
        break;
    }
    case ID_MENU_EXPORT_TEXT:
        session->TextTransfer().ExportText();
        break;
    case ID_MENU_IMPORT_TEXT:
        session->TextTransfer().ImportText();
        break;
    case ID_MENU_RESTORE_FIRST:
        RestoreFirstFound(*session, prompts, window, text);
        break;
    }
    return true;
}

} // namespace vexlo::ui
