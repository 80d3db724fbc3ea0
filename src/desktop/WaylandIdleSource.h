#pragma once
#include <QObject>
#include <chrono>

struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct wl_seat;

namespace vexlo::desktop {

class WaylandConnection;

// The desktop's idle state through ext-idle-notify-v1: the compositor says when the seat has
// had no input for the delay, and when input comes again. Event-driven on the connection's
// socket. The window's thread only; destroy it before the connection.
class WaylandIdleSource : public QObject {
    Q_OBJECT
public:
    // Binds the idle notifier and the seat; IsAvailable() is false without either.
    explicit WaylandIdleSource(WaylandConnection& connection, QObject* parent = nullptr);
    ~WaylandIdleSource() override;

    bool IsAvailable() const { return notifier_ && seat_; }
    // Starts watching with this delay (a new delay replaces the old watch); Stop ends it.
    void Start(std::chrono::milliseconds delay);
    void Stop();

signals:
    void idleChanged(bool idle);

private:
    static void OnIdled(void* data, ext_idle_notification_v1* notification);
    static void OnResumed(void* data, ext_idle_notification_v1* notification);

    WaylandConnection& connection_;
    ext_idle_notifier_v1* notifier_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
};

} // namespace vexlo::desktop
