// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop/DesktopBus.h"
#include "session/FocusedWindow.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>

namespace vexlo::desktop {

session::FocusedWindow ReportedWindow(const QString& appId, const QString& title)
{
    session::FocusedWindow window;
    window.appId = appId.toStdString();
    window.title = title.toStdString();
    // Any program on the session bus may call: its texts are bounded before anything else.
    return session::BoundFocusedWindow(std::move(window));
}

DesktopBus::DesktopBus(QObject* parent)
    : QObject(parent)
{
}

DesktopBus::~DesktopBus()
{
    if (!registered_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(kBusPath);
    bus.unregisterService(kBusName);
}

bool DesktopBus::Register(QString* error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (error)
            *error = QStringLiteral("no session bus: %1").arg(bus.lastError().message());
        return false;
    }
    if (!bus.registerObject(
            kBusPath, this, QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties)) {
        if (error)
            *error = QStringLiteral("the object %1 is taken").arg(kBusPath);
        return false;
    }
    if (!bus.registerService(kBusName)) {
        bus.unregisterObject(kBusPath);
        if (error)
            *error = QStringLiteral("another program holds the name %1").arg(kBusName);
        return false;
    }
    registered_ = true;
    return true;
}

void DesktopBus::FocusChanged(const QString& app_id, const QString& title)
{
    emit focusReported(ReportedWindow(app_id, title));
}

void DesktopBus::SetIdle(bool idle)
{
    emit idleReported(idle);
}

} // namespace vexlo::desktop
