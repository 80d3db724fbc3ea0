// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <functional>
#include <vector>

namespace vexlo::session {
class ConfigSession;
}

namespace vexlo::ui {

class WindowPrompts;

// The way out of the program. Tray Exit and the close button ask first when edits are not
// applied (Yes applies them, Cancel stays; edits the keyboard did not take keep the program
// open); /Kill, a second start's exit request and signals go straight to the sequence. The
// sequence runs its steps once, in the order they were added, then says finished. The
// window's thread only.
class ExitSequence : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The steps that wind the program down (hide the window, close the dialogs, bring the
    // lights back, ...), run in this order.
    void SetSteps(std::vector<std::function<void()>> steps) { steps_ = std::move(steps); }

    // The exit the user asked for: session may be null. stayOpen is called when Apply failed
    // and the program stays (the window opens to show why).
    void Ask(session::ConfigSession* session, WindowPrompts& prompts, const std::function<void()>& stayOpen);
    // The sequence itself; nothing the second time.
    void Run();
    bool Running() const { return running_; }

signals:
    // The sequence has run: the application ends with exit code 0.
    void finished();

private:
    std::vector<std::function<void()>> steps_;
    bool running_ = false;
};

} // namespace vexlo::ui
