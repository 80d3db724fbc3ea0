#include "ui/keyeditor/KeyCaptureGrab.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace vexlo::ui {

KeyCaptureGrab::KeyCaptureGrab(QWidget& grabber)
    : QObject(&grabber)
    , grabber_(grabber)
{
}

KeyCaptureGrab::~KeyCaptureGrab()
{
    SetActive(false);
}

void KeyCaptureGrab::SetActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (active) {
        capture_.Reset();
        QCoreApplication::instance()->installEventFilter(this);
        grabber_.grabKeyboard();
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
        if (QWidget::keyboardGrabber() == &grabber_)
            grabber_.releaseKeyboard();
    }
}

void KeyCaptureGrab::Regrab()
{
    if (active_)
        grabber_.grabKeyboard();
}

bool KeyCaptureGrab::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const keys::CaptureOutcome outcome
        = capture_.OnKeyEvent(key->nativeScanCode(), type == QEvent::KeyPress, key->isAutoRepeat());
    switch (outcome.verdict) {
    case keys::CaptureVerdict::PassOn:
        return false;
    case keys::CaptureVerdict::Capture:
        emit captured(outcome.code);
        return true;
    case keys::CaptureVerdict::Swallow:
        return true;
    }
    return true;
}

} // namespace vexlo::ui
