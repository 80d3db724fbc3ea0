#include "ui/keyeditor/MacroRecordGrab.h"

#include "keys/NativeKeyMap.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vexlo::ui {

MacroRecordGrab::MacroRecordGrab(QWidget& grabber, Record record)
    : QObject(&grabber)
    , grabber_(grabber)
    , record_(std::move(record))
{
}

MacroRecordGrab::~MacroRecordGrab()
{
    SetActive(false);
}

void MacroRecordGrab::SetActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (active) {
        QCoreApplication::instance()->installEventFilter(this);
        grabber_.grabKeyboard();
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
        if (QWidget::keyboardGrabber() == &grabber_)
            grabber_.releaseKeyboard();
    }
}

void MacroRecordGrab::Regrab()
{
    if (active_)
        grabber_.grabKeyboard();
}

bool MacroRecordGrab::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    // A key passed on may come here again as it travels up to parent widgets; the recorder
    // passes it on again without recording it.
    auto* key = static_cast<QKeyEvent*>(event);
    const keys::KeyCode code = keys::KeyCodeOfNativeKeycode(key->nativeScanCode());
    const session::RecordVerdict verdict
        = record_(code, type == QEvent::KeyPress, key->isAutoRepeat(), int64_t(key->timestamp()));
    return verdict != session::RecordVerdict::PassOn;
}

} // namespace vexlo::ui
