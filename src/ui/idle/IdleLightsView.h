// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QAction>
#include <QObject>
#include <memory>

#include "session/IdleLights.h"
#include "ui/common/TextLookup.h"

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
class SessionWatch;
class WaylandConnection;
class WaylandIdleSource;
}

namespace vexlo::ui {

class X11IdleSource;

// The settings-store section of the idle lights: Enabled=0/1 (off by default), DelayMinutes
// (kDefaultIdleDelayMinutes by default, 1..kMaxIdleDelayMinutes) and WhileLocked=0/1 (lights
// off while the session is locked; off by default).
inline constexpr const char* kIdleLightsSection = "IDLELIGHTS";
inline constexpr int kDefaultIdleDelayMinutes = 5;
inline constexpr int kMaxIdleDelayMinutes = 240;

// The keyboard's lights put out while the desktop is idle or the session locked: the tray's
// two checkable items, their settings, the desktop's idle source (ext-idle-notify-v1 where the
// compositor offers it, else GNOME's idle monitor or org.freedesktop.ScreenSaver, else on X11
// the X server's idle time; SetIdle on
// the program's bus object always counts), the session's lock and the machine's sleep
// (SessionWatch), and the session's IdleLights. Idle and locked together put the lights out
// once and bring them back once, when neither holds any more. The lights come back on
// activity, at unlock, at exit, and at the next attach after a crash. From the moment the
// machine prepares to sleep nothing is written; after waking (and at the keyboard's return,
// when it re-enumerated) the lights are put as idle and lock want them. The window's thread
// only.
class IdleLightsView : public QObject {
    Q_OBJECT
public:
    IdleLightsView(const settings::FrameworkStore* store, QObject* parent = nullptr);
    ~IdleLightsView() override;

    // The session and link now used (null: none). A brightness left dark by an earlier run is
    // put back at the next attach.
    void SetSession(session::ConfigSession* session, device::DeviceLink* link);
    // The desktop went idle (true) or saw input again (false).
    void OnIdle(bool idle);
    // The session was locked (true) or unlocked (false).
    void OnLocked(bool locked);
    // The machine is about to sleep (true) or woke up (false).
    void OnSleep(bool sleeping);
    // Puts the lights as idle and lock want them now (the keyboard attached or came back).
    void Reconcile();
    // Puts a darkened brightness back now (exit).
    void Restore();

    bool Enabled() const;
    bool SetEnabled(bool on);
    bool LockEnabled() const;
    bool SetLockEnabled(bool on);
    int DelayMinutes() const;
    // Which idle source runs: "ext-idle-notify-v1", "org_kde_kwin_idle",
    // "org.gnome.Mutter.IdleMonitor", "org.freedesktop.ScreenSaver", "MIT-SCREEN-SAVER" (the X
    // server's idle time) or "" (none: only SetIdle).
    QString SourceName() const;
    // One sentence naming it, or saying that none answers and the item cannot work here.
    QString SourceText(const TextLookup& text) const;
    QAction& TrayAction() { return trayAction_; }
    QAction& LockTrayAction() { return lockAction_; }
    // The tray items' texts in the language `text` reads; the idle item's tool tip names the
    // source while the item is on (the source runs only then).
    void ApplyTexts(const TextLookup& text);
    session::IdleLights* Lights() const { return lights_.get(); }
    desktop::SessionWatch& Watch() const { return *watch_; }

signals:
    // The idle source was started or stopped (SourceName may tell another).
    void sourceChanged();

private:
    void StartSource();
    void StartAnySource();
    void StopSource();
    bool WantDark() const;

    const settings::FrameworkStore* store_;
    device::DeviceLink* link_ = nullptr;
    std::unique_ptr<session::IdleLights> lights_;
    std::unique_ptr<desktop::WaylandConnection> wayland_;
    std::unique_ptr<desktop::WaylandIdleSource> waylandIdle_;
    std::unique_ptr<desktop::DBusIdleSource> busIdle_;
    std::unique_ptr<X11IdleSource> x11Idle_;
    std::unique_ptr<desktop::SessionWatch> watch_;
    QAction trayAction_;
    QAction lockAction_;
    bool idle_ = false;
    bool locked_ = false;
    bool sleeping_ = false;
};

} // namespace vexlo::ui
