// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/keyeditor/KeyCaptureField.h"

#include "ui/keyeditor/KeyCaptureGrab.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QStyle>

namespace vexlo::ui {

namespace {

// The style sheet's selector for the armed look: QLineEdit[capturing="true"].
constexpr const char* kCapturingProperty = "capturing";

} // namespace

KeyCaptureField::KeyCaptureField(QLineEdit& field, KeyCaptureGrab& grab)
    : QObject(&field)
    , field_(field)
    , grab_(grab)
{
    field_.installEventFilter(this);
    connect(&grab_, &KeyCaptureGrab::captured, this, [this](keys::KeyCode code) {
        SetArmed(false);
        emit captured(code);
    });
    Update();
}

void KeyCaptureField::SetAllowed(bool allowed)
{
    if (allowed == allowed_) {
        Update();
        return;
    }
    allowed_ = allowed;
    if (allowed) {
        field_.setFocus(Qt::OtherFocusReason);
        SetArmed(true);
    } else {
        SetArmed(false);
    }
}

void KeyCaptureField::SetHints(const QString& armedHint, const QString& idleHint)
{
    armedHint_ = armedHint;
    idleHint_ = idleHint;
    Update();
}

bool KeyCaptureField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &field_) {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            // Another window coming up or going (a menu, a question, another program) leaves
            // the field as it was: armed or not.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                SetArmed(event->type() == QEvent::FocusIn);
            break;
        }
        case QEvent::MouseButtonPress:
            SetArmed(true);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void KeyCaptureField::SetArmed(bool armed)
{
    armed_ = armed && allowed_;
    Update();
}

void KeyCaptureField::Update()
{
    grab_.SetActive(armed_);
    // A centred field hides its placeholder while focused: the hint is its tool tip and its
    // description for screen readers too.
    const QString& hint = armed_ ? armedHint_ : idleHint_;
    field_.setPlaceholderText(hint);
    field_.setToolTip(hint);
    field_.setAccessibleDescription(hint);
    const QVariant shown = field_.property(kCapturingProperty);
    if (!shown.isValid() || shown.toBool() != armed_) {
        field_.setProperty(kCapturingProperty, armed_);
        field_.style()->unpolish(&field_);
        field_.style()->polish(&field_);
    }
}

} // namespace vexlo::ui
