// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QObject>
#include <chrono>

namespace vexlo::desktop {

// The desktop's idle state over the session bus where no Wayland idle protocol is offered:
// GNOME's idle monitor (org.gnome.Mutter.IdleMonitor: a watch for the delay, then one for
// the next input) or else org.freedesktop.ScreenSaver's ActiveChanged (the desktop's own
// screen saver delay; KDE Plasma, Xfce and others). Event-driven. The window's thread only.
class DBusIdleSource : public QObject {
    Q_OBJECT
public:
    enum class Kind { None, GnomeIdleMonitor, ScreenSaver };

    explicit DBusIdleSource(QObject* parent = nullptr);
    ~DBusIdleSource() override;

    // Starts watching with this delay; tells which service it uses (None: neither answers).
    Kind Start(std::chrono::milliseconds delay);
    void Stop();
    Kind Watching() const { return kind_; }

signals:
    void idleChanged(bool idle);

private slots:
    void OnWatchFired(uint id);
    void OnScreenSaverActive(bool active);

private:
    void RemoveWatch(uint& id);
    uint AddWatch(const char* method, const QVariantList& arguments);

    Kind kind_ = Kind::None;
    uint idleWatch_ = 0;
    uint activeWatch_ = 0;
};

} // namespace vexlo::desktop
