// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>

class QKeyEvent;
class QWidget;

namespace vexlo::ui {

// While active, the grabber widget holds the keyboard grab (so that, where the platform
// allows, keys such as Super do not reach the desktop) and every key press and release of the
// program goes to OnKey first. Subclasses decide what a key does. The window's thread only.
class KeyboardGrab : public QObject {
    Q_OBJECT
public:
    explicit KeyboardGrab(QWidget& grabber);
    ~KeyboardGrab() override;

    // Starts or ends the grab. Grabbing needs the grabber to be shown.
    void SetActive(bool active);
    bool Active() const { return active_; }
    // Grabs again while active: the platform may refuse a grab until the window is mapped,
    // so the grabber calls this when its window becomes active.
    void Regrab();

protected:
    // Called when the grab starts, before any key reaches OnKey.
    virtual void OnStart() { }
    // One key event; true when it is taken and must not be delivered.
    virtual bool OnKey(const QKeyEvent& key, bool press) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& grabber_;
    bool active_ = false;
};

} // namespace vexlo::ui
