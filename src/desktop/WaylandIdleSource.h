// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <QString>
#include <chrono>

struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;
struct wl_seat;

namespace vexlo::desktop {

class WaylandConnection;

// The desktop's idle state through ext-idle-notify-v1, or where the compositor lacks it
// through KDE's org_kde_kwin_idle (older wlroots such as Debian 12's sway 1.7, KWin 5): the
// compositor says when the seat has had no input for the delay, and when input comes again.
// Event-driven on the connection's socket. The window's thread only; destroy it before the
// connection.
class WaylandIdleSource : public QObject {
    Q_OBJECT
public:
    // Binds an idle protocol (ext-idle-notify-v1 first) and the seat; IsAvailable() is false
    // without either.
    explicit WaylandIdleSource(WaylandConnection& connection, QObject* parent = nullptr);
    ~WaylandIdleSource() override;

    bool IsAvailable() const { return (notifier_ || kdeIdle_) && seat_; }
    // The protocol used: "ext-idle-notify-v1", "org_kde_kwin_idle" or "" (none offered).
    QString ProtocolName() const;
    // Starts watching with this delay (a new delay replaces the old watch); Stop ends it.
    void Start(std::chrono::milliseconds delay);
    void Stop();

signals:
    void idleChanged(bool idle);

private:
    static void OnIdled(void* data, ext_idle_notification_v1* notification);
    static void OnResumed(void* data, ext_idle_notification_v1* notification);
    static void OnKdeIdle(void* data, org_kde_kwin_idle_timeout* timeout);
    static void OnKdeResumed(void* data, org_kde_kwin_idle_timeout* timeout);

    WaylandConnection& connection_;
    ext_idle_notifier_v1* notifier_ = nullptr;
    org_kde_kwin_idle* kdeIdle_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
    org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
};

} // namespace vexlo::desktop
