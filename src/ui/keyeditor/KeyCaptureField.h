// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "keys/KeyEntry.h"

#include <QObject>
#include <QString>

class QLineEdit;

namespace vexlo::ui {

class KeyCaptureGrab;

// The key editor's capture field: keys are captured only while the field is armed, and one
// key disarms it, so Tab, Escape and Enter can be chosen as keys yet never keep the user in
// the dialog. The field arms when capture becomes allowed (it then takes the focus), when it
// gains the focus (Tab, Shift+Tab) and when it is clicked; it disarms when it loses the focus
// and after each captured key. Its window going behind another one and coming back (a
// question, another program) changes neither. Its hint (placeholder, tool tip, accessible description) says
// which of the two it is; armed, it has the style sheet property capturing="true".
class KeyCaptureField : public QObject {
    Q_OBJECT
public:
    KeyCaptureField(QLineEdit& field, KeyCaptureGrab& grab);

    // Whether the editor wants keys at all (shown, single-key page, keyboard mode).
    void SetAllowed(bool allowed);
    bool Armed() const { return armed_; }
    void SetHints(const QString& armedHint, const QString& idleHint);

signals:
    void captured(keys::KeyCode code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetArmed(bool armed);
    void Update();

    QLineEdit& field_;
    KeyCaptureGrab& grab_;
    bool allowed_ = false;
    bool armed_ = false;
    QString armedHint_;
    QString idleHint_;
};

} // namespace vexlo::ui
