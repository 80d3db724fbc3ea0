#pragma once
#include "keys/KeyCapture.h"

#include <QObject>

class QWidget;

namespace vexlo::ui {

// The key editor's key capture: while active, the grabber widget holds the keyboard grab (so
// that, where the platform allows, the Super and Menu keys do not reach the desktop) and every
// key event of the program is judged by its native scan code: keys with a KeyCode are taken
// (a fresh press reported by captured(), releases and repeats dropped); multimedia keys and
// keys without a code pass on. The window's thread only.
class KeyCaptureGrab : public QObject {
    Q_OBJECT
public:
    explicit KeyCaptureGrab(QWidget& grabber);
    ~KeyCaptureGrab() override;

    // Starts or ends the capture; starting forgets which keys were held. Grabbing needs the
    // grabber to be shown.
    void SetActive(bool active);
    bool Active() const { return active_; }
    // Grabs again while active: the platform may refuse a grab until the window is mapped,
    // so the grabber calls this when its window becomes active.
    void Regrab();

signals:
    void captured(keys::KeyCode code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& grabber_;
    keys::KeyCapture capture_;
    bool active_ = false;
};

} // namespace vexlo::ui
