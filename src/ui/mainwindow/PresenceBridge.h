// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "device/PresenceSink.h"

#include <QPointer>
#include <mutex>

namespace vexlo::ui {

class CVexloDlg;

// Carries the device threads' reports to the main window on its own thread. "Sent"
// reports wait until the window has handled them. Close() makes every later report return
// at once and lets reports in flight finish, so the threads can be stopped at exit without
// waiting on a window that no longer runs.
class PresenceBridge : public device::PresenceSink {
public:
    explicit PresenceBridge(CVexloDlg& window);
    // Call on the window's thread; returns when no report is in flight.
    void Close();

    void ProfileSync() override;
    void KeyboardRemoved() override;
    void HideMain() override;
    void ShowMain() override;
    void StartTimer(int timerId) override;
    void SetTrayIcon(int icon) override;
    void AskDefaultMatrix() override;
    void KeyboardNotFound(device::OpenFailure reason, const std::string& path) override;

private:
    template <typename F> void Run(F&& f, bool wait);

    QPointer<CVexloDlg> window_;
    std::mutex mutex_;
    bool closed_ = false;
    int inFlight_ = 0;
};

} // namespace vexlo::ui
