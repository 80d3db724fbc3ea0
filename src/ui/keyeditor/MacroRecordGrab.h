#pragma once
#include "session/MacroRecorder.h"

#include <QObject>
#include <functional>

class QWidget;

namespace vexlo::ui {

// The keyboard while a macro is recorded: the grabber widget holds the keyboard grab (so the
// recorded keys, the Super keys among them, do nothing else where the platform allows) and
// every key event of the program goes to the recorder with its native key code and its own
// time stamp. Keys the recorder does not take are delivered as usual. The window's thread only.
class MacroRecordGrab : public QObject {
    Q_OBJECT
public:
    // record: one key event (KeyCode, press, auto-repeat, stamp in ms) -> what became of it.
    using Record = std::function<session::RecordVerdict(keys::KeyCode, bool, bool, int64_t)>;

    MacroRecordGrab(QWidget& grabber, Record record);
    ~MacroRecordGrab() override;

    // Starts or ends the grab. Grabbing needs the grabber to be shown.
    void SetActive(bool active);
    bool Active() const { return active_; }
    // Grabs again while active (a grab may be refused until the window is mapped).
    void Regrab();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& grabber_;
    Record record_;
    bool active_ = false;
};

} // namespace vexlo::ui
