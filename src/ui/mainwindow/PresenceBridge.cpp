// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/PresenceBridge.h"

#include "ui/common/WindowMessages.h"
#include "ui/mainwindow/CVexloDlg.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace vexlo::ui {

// Passes reports to the window's thread through Run, which counts each one in inFlight_ until its
// invokeMethod call returns. Waiting reports hold their thread until the window has handled them;
// from another thread the rest are only queued and may leave the count before they run. Close()
// refuses new reports and then waits for the count to reach zero.
PresenceBridge::PresenceBridge(CVexloDlg& window)
    : window_(&window)
{
}

template <typename F> void PresenceBridge::Run(F&& f, bool wait)
{
    {
        // The check and the count share one lock, so Close() either sees a report counted or has
        // it refused. The lock is released before the call, because a waiting report that held it
        // would block Close().
        std::lock_guard lock(mutex_);
        if (closed_ || !window_)
            return;
        ++inFlight_;
    }
    CVexloDlg* window = window_.data();
    // A blocking queued call to the own thread would deadlock, so there the report runs directly,
    // even when wait is false.
    const bool sameThread = QThread::currentThread() == window->thread();
    QMetaObject::invokeMethod(window, std::forward<F>(f),
        sameThread ? Qt::DirectConnection : (wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection));
    std::lock_guard lock(mutex_);
    --inFlight_;
}

void PresenceBridge::Close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (inFlight_ == 0)
                return;
        }
        // Waiting reports need this thread's event loop to finish; a plain wait here would leave
        // both threads stuck.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void PresenceBridge::ProfileSync()
{
    Run(
        [w = window_] {
            if (w)
                w->SendMessage(WM_PROFILE_SYNC, kTagProf);
        },
        true);
}

void PresenceBridge::KeyboardRemoved()
{
    Run(
        [w = window_] {
            if (w)
                w->SendMessage(WM_KEYBOARD_REMOVED, 0);
        },
        true);
}

void PresenceBridge::HideMain()
{
    Run(
        [w = window_] {
            if (w)
                w->HideForRemoval();
        },
        false);
}

void PresenceBridge::ShowMain()
{
    Run(
        [w = window_] {
            if (w)
                w->SendMessage(WM_SHOW_MAIN, kTagOpen);
        },
        false);
}

void PresenceBridge::KeyboardNotFound(device::OpenFailure reason, const std::string& path)
{
    // The path is captured as a copy because the queued call can run after the caller's string is
    // gone.
    Run(
        [w = window_, reason, path = QString::fromStdString(path)] {
            if (w)
                w->ReportKeyboardNotFound(reason, path);
        },
        false);
}

void PresenceBridge::StartTimer(int timerId)
{
    Run(
        [w = window_, timerId] {
            if (w)
                w->OnKeyboardTimer(timerId);
        },
        false);
}

void PresenceBridge::SetTrayIcon(int icon)
{
    Run(
        [w = window_, icon] {
            if (w)
                w->RequestTrayIcon(icon);
        },
        false);
}

void PresenceBridge::AskDefaultMatrix()
{
    Run(
        [w = window_] {
            if (w)
                w->AskDefaultMatrix();
        },
        true);
}

} // namespace vexlo::ui
