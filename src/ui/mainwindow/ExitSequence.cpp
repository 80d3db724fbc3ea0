// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/ExitSequence.h"

#include "session/ConfigSession.h"
#include "ui/common/WindowPrompts.h"

namespace vexlo::ui {

void ExitSequence::Ask(
    session::ConfigSession* session, WindowPrompts& prompts, const std::function<void()>& stayOpen)
{
    // Without a session, without unapplied edits or during a running sequence nothing is asked;
    // Run then returns by itself if it has already started.
    if (session && !running_ && session->HasUnappliedEdits()) {
        switch (prompts.AskApplyBeforeExit()) {
        case ExitChoice::Stay:
            return;
        case ExitChoice::ApplyFirst:
            // Edits the keyboard did not take stay pending, and the program with them.
            if (!session->ApplyBeforeExit()) {
                stayOpen();
                return;
            }
            break;
        case ExitChoice::Discard:
            break;
        }
    }
    Run();
}

void ExitSequence::Run()
{
    if (running_)
        return;
    // Set before the first step, so a step that leads back to Run finds it set and returns. It is
    // not reset here, which keeps finished to one emission.
    running_ = true;
    for (const std::function<void()>& step : steps_)
        step();
    emit finished();
}

} // namespace vexlo::ui
