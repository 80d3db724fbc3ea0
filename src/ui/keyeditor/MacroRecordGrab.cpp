// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/keyeditor/MacroRecordGrab.h"

#include "keys/NativeKeyMap.h"

#include <QKeyEvent>

namespace vexlo::ui {

MacroRecordGrab::MacroRecordGrab(QWidget& grabber, Record record)
    : KeyboardGrab(grabber)
    , record_(std::move(record))
{
}

bool MacroRecordGrab::OnKey(const QKeyEvent& key, bool press)
{
    // A key passed on may come here again as it travels up to parent widgets; the recorder
    // passes it on again without recording it.
    const keys::KeyCode code = keys::KeyCodeOfNativeKeycode(key.nativeScanCode());
    const session::RecordVerdict verdict = record_(code, press, key.isAutoRepeat(), int64_t(key.timestamp()));
    return verdict != session::RecordVerdict::PassOn;
}

} // namespace vexlo::ui
