#pragma once
#include <QAction>
#include <QObject>
#include <memory>

#include "session/IdleLights.h"

namespace vexlo::device {
class DeviceLink;
}
namespace vexlo::session {
class ConfigSession;
}
namespace vexlo::settings {
class FrameworkStore;
}
namespace vexlo::desktop {
class DBusIdleSource;
class WaylandConnection;
class WaylandIdleSource;
}

namespace vexlo::ui {

// The settings-store section of the idle lights: Enabled=0/1 (off by default) and
// DelayMinutes (kDefaultIdleDelayMinutes by default, 1..kMaxIdleDelayMinutes).
inline constexpr const char* kIdleLightsSection = "IDLELIGHTS";
inline constexpr int kDefaultIdleDelayMinutes = 5;
inline constexpr int kMaxIdleDelayMinutes = 240;
// The state file in the user data folder that keeps a darkened brightness.
inline constexpr const char* kIdleLightsStateFile = "idle-lights.state";

// The keyboard's lights put out while the desktop is idle: the tray's checkable item, the
// setting, the desktop's idle source (ext-idle-notify-v1 where the compositor offers it,
// else GNOME's idle monitor or org.freedesktop.ScreenSaver; SetIdle on the program's bus
// object always counts) and the session's IdleLights. The lights come back on activity, at
// exit, on a profile change made on the keyboard, and at the next attach after a crash.
// The window's thread only.
class IdleLightsView : public QObject {
    Q_OBJECT
public:
    IdleLightsView(const settings::FrameworkStore* store, QObject* parent = nullptr);
    ~IdleLightsView() override;

    // The session and link now used (null: none). A brightness left dark by an earlier run is
    // put back at the next attach.
    void SetSession(session::ConfigSession* session, device::DeviceLink* link);
    // The desktop went idle (true) or saw input again (false); ignored while the item is off.
    void OnIdle(bool idle);
    // Puts a darkened brightness back now (exit, the keyboard's own profile change, attach).
    void Restore();

    bool Enabled() const;
    bool SetEnabled(bool on);
    int DelayMinutes() const;
    // Which idle source runs: "wayland", "gnome", "screensaver" or "" (only SetIdle).
    QString SourceName() const;
    QAction& TrayAction() { return trayAction_; }
    session::IdleLights* Lights() const { return lights_.get(); }

private:
    void StartSource();
    void StopSource();

    const settings::FrameworkStore* store_;
    std::unique_ptr<session::IdleLights> lights_;
    std::unique_ptr<desktop::WaylandConnection> wayland_;
    std::unique_ptr<desktop::WaylandIdleSource> waylandIdle_;
    std::unique_ptr<desktop::DBusIdleSource> busIdle_;
    QAction trayAction_;
};

} // namespace vexlo::ui
