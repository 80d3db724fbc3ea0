// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "session/MacroRecorder.h"
#include "ui/keyeditor/KeyboardGrab.h"

#include <functional>

namespace vexlo::ui {

// The keyboard while a macro is recorded: the grabber widget holds the keyboard grab (so the
// recorded keys, the Super keys among them, do nothing else where the platform allows) and
// every key event of the program goes to the recorder with its native key code and its own
// time stamp. Keys the recorder does not take are delivered as usual. The window's thread only.
class MacroRecordGrab : public KeyboardGrab {
    Q_OBJECT
public:
    // record: one key event (KeyCode, press, auto-repeat, stamp in ms) -> what became of it.
    using Record = std::function<session::RecordVerdict(keys::KeyCode, bool, bool, int64_t)>;

    MacroRecordGrab(QWidget& grabber, Record record);

protected:
    bool OnKey(const QKeyEvent& key, bool press) override;

private:
    Record record_;
};

} // namespace vexlo::ui
