// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "keys/KeyCapture.h"
#include "ui/keyeditor/KeyboardGrab.h"

namespace vexlo::ui {

// The key editor's key capture: while active, the grabber widget holds the keyboard grab (so
// that, where the platform allows, the Super and Menu keys do not reach the desktop) and every
// key event of the program is judged by its native scan code: keys with a KeyCode are taken
// (a fresh press reported by captured(), releases and repeats dropped); multimedia keys and
// keys without a code pass on. The window's thread only.
class KeyCaptureGrab : public KeyboardGrab {
    Q_OBJECT
public:
    // Starting the capture (SetActive) forgets which keys were held.
    explicit KeyCaptureGrab(QWidget& grabber);

signals:
    void captured(keys::KeyCode code);

protected:
    void OnStart() override;
    bool OnKey(const QKeyEvent& key, bool press) override;

private:
    keys::KeyCapture capture_;
};

} // namespace vexlo::ui
