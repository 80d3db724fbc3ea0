// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop/DBusIdleSource.h"

#include "desktop/DesktopScripts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace vexlo::desktop {

namespace {
constexpr const char* kMutterService = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMutterPath = "/org/gnome/Mutter/IdleMonitor/Core";
constexpr const char* kMutterInterface = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kScreenSaverService = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
constexpr const char* kScreenSaverInterface = "org.freedesktop.ScreenSaver";

bool Answers(const char* service)
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(service).value();
}
} // namespace

DBusIdleSource::DBusIdleSource(QObject* parent)
    : QObject(parent)
{
}

DBusIdleSource::~DBusIdleSource()
{
    Stop();
}

uint DBusIdleSource::AddWatch(const char* method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kMutterService, kMutterPath, kMutterInterface, method);
    call.setArguments(arguments);
    const QDBusReply<uint> id = QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
    return id.isValid() ? id.value() : 0;
}

void DBusIdleSource::RemoveWatch(uint& id)
{
    if (id == 0)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kMutterService, kMutterPath, kMutterInterface, QStringLiteral("RemoveWatch"));
    call.setArguments({ id });
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
    id = 0;
}

DBusIdleSource::Kind DBusIdleSource::Start(std::chrono::milliseconds delay)
{
    Stop();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (Answers(kMutterService)) {
        bus.connect(kMutterService, kMutterPath, kMutterInterface, QStringLiteral("WatchFired"), this,
            SLOT(OnWatchFired(uint)));
        idleWatch_ = AddWatch("AddIdleWatch", { QVariant::fromValue<qulonglong>(qulonglong(delay.count())) });
        if (idleWatch_ != 0) {
            kind_ = Kind::GnomeIdleMonitor;
            return kind_;
        }
        bus.disconnect(kMutterService, kMutterPath, kMutterInterface, QStringLiteral("WatchFired"), this,
            SLOT(OnWatchFired(uint)));
    }
    if (Answers(kScreenSaverService)
        && bus.connect(kScreenSaverService, kScreenSaverPath, kScreenSaverInterface,
            QStringLiteral("ActiveChanged"), this, SLOT(OnScreenSaverActive(bool))))
        kind_ = Kind::ScreenSaver;
    return kind_;
}

void DBusIdleSource::Stop()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (kind_ == Kind::GnomeIdleMonitor) {
        RemoveWatch(idleWatch_);
        RemoveWatch(activeWatch_);
        bus.disconnect(kMutterService, kMutterPath, kMutterInterface, QStringLiteral("WatchFired"), this,
            SLOT(OnWatchFired(uint)));
    } else if (kind_ == Kind::ScreenSaver) {
        bus.disconnect(kScreenSaverService, kScreenSaverPath, kScreenSaverInterface,
            QStringLiteral("ActiveChanged"), this, SLOT(OnScreenSaverActive(bool)));
    }
    kind_ = Kind::None;
}

void DBusIdleSource::OnWatchFired(uint id)
{
    if (id != 0 && id == idleWatch_) {
        // The user-active watch fires once, at the next input.
        RemoveWatch(activeWatch_);
        activeWatch_ = AddWatch("AddUserActiveWatch", {});
        emit idleChanged(true);
    } else if (id != 0 && id == activeWatch_) {
        activeWatch_ = 0;
        emit idleChanged(false);
    }
}

void DBusIdleSource::OnScreenSaverActive(bool active)
{
    emit idleChanged(active);
}

} // namespace vexlo::desktop
