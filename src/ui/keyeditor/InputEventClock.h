// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "session/RecorderClock.h"

#include <QObject>

namespace vexlo::ui {

// The clock of the platform's input events: the time stamp of the last key or mouse event the
// program received while watching, in milliseconds. Recorded pauses come from the key events'
// own stamps, so a recording must start on this same time line (the Record click's stamp).
// The window's thread only.
class InputEventClock : public QObject, public session::RecorderClock {
    Q_OBJECT
public:
    explicit InputEventClock(QObject* parent = nullptr);
    ~InputEventClock() override;

    // Watches the program's input events while on (the key editor is shown).
    void SetWatching(bool watching);
    // The last input event's stamp; 0 before the first.
    int64_t NowMs() const override { return lastStamp_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int64_t lastStamp_ = 0;
    bool watching_ = false;
};

} // namespace vexlo::ui
