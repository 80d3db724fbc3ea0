// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop/SessionWatch.h"

#include "desktop/DesktopScripts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <unistd.h>

namespace vexlo::desktop {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

struct ScreenSaver {
    const char* service;
    const char* path;
    const char* interface;
};
constexpr ScreenSaver kScreenSavers[] = {
    { "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver" },
    { "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver" },
};

QDBusMessage CallLogin(
    const char* path, const char* interface, const char* method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kLogin, path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::systemBus().call(call, QDBus::Block, kBusTimeoutMs);
}

QString OwnSessionPath()
{
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    const QDBusReply<QDBusObjectPath> path = id.isEmpty()
        ? CallLogin(kLoginPath, kManager, "GetSessionByPID", { uint(::getpid()) })
        : CallLogin(kLoginPath, kManager, "GetSession", { id });
    return path.isValid() ? path.value().path() : QString();
}

} // namespace

SessionWatch::SessionWatch(QObject* parent)
    : QObject(parent)
{
}

SessionWatch::~SessionWatch()
{
    Stop();
}

bool SessionWatch::Start()
{
    Stop();
    QDBusConnection system = QDBusConnection::systemBus();
    QDBusConnection session = QDBusConnection::sessionBus();
    bool any = false;
    sessionPath_ = system.isConnected() ? OwnSessionPath() : QString();
    if (!sessionPath_.isEmpty()) {
        any |= system.connect(kLogin, sessionPath_, kSession, "Lock", this, SLOT(OnSessionLock()));
        system.connect(kLogin, sessionPath_, kSession, "Unlock", this, SLOT(OnSessionUnlock()));
        system.connect(kLogin, sessionPath_, kProperties, "PropertiesChanged", this,
            SLOT(OnSessionProperties(QString, QVariantMap, QStringList)));
        const QDBusReply<QDBusVariant> hint
            = CallLogin(sessionPath_.toUtf8().constData(), kProperties, "Get", { kSession, "LockedHint" });
        sessionLocked_ = hint.isValid() && hint.value().variant().toBool();
    }
    if (system.isConnected()
        && system.connect(
            kLogin, kLoginPath, kManager, "PrepareForSleep", this, SLOT(OnPrepareForSleep(bool)))) {
        any = true;
        TakeSleepDelay();
    }
    // Any sender: a screen saver that starts later is heard too.
    for (const ScreenSaver& saver : kScreenSavers)
        any |= session.connect(
            QString(), saver.path, saver.interface, "ActiveChanged", this, SLOT(OnScreenSaverActive(bool)));
    started_ = any;
    return any;
}

void SessionWatch::Stop()
{
    if (!started_)
        return;
    QDBusConnection system = QDBusConnection::systemBus();
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!sessionPath_.isEmpty()) {
        system.disconnect(kLogin, sessionPath_, kSession, "Lock", this, SLOT(OnSessionLock()));
        system.disconnect(kLogin, sessionPath_, kSession, "Unlock", this, SLOT(OnSessionUnlock()));
        system.disconnect(kLogin, sessionPath_, kProperties, "PropertiesChanged", this,
            SLOT(OnSessionProperties(QString, QVariantMap, QStringList)));
    }
    system.disconnect(kLogin, kLoginPath, kManager, "PrepareForSleep", this, SLOT(OnPrepareForSleep(bool)));
    for (const ScreenSaver& saver : kScreenSavers)
        session.disconnect(
            QString(), saver.path, saver.interface, "ActiveChanged", this, SLOT(OnScreenSaverActive(bool)));
    sleepDelay_ = QDBusUnixFileDescriptor();
    started_ = false;
}

void SessionWatch::TakeSleepDelay()
{
    const QDBusReply<QDBusUnixFileDescriptor> delay = CallLogin(kLoginPath, kManager, "Inhibit",
        { "sleep", "vexlo", "Finishing the keyboard's writes before sleep", "delay" });
    sleepDelay_ = delay.isValid() ? delay.value() : QDBusUnixFileDescriptor();
}

void SessionWatch::Report(bool wasLocked)
{
    if (Locked() != wasLocked)
        emit lockedChanged(Locked());
}

void SessionWatch::SetSessionLocked(bool locked)
{
    const bool was = Locked();
    sessionLocked_ = locked;
    Report(was);
}

void SessionWatch::OnSessionLock()
{
    SetSessionLocked(true);
}

void SessionWatch::OnSessionUnlock()
{
    SetSessionLocked(false);
}

void SessionWatch::OnSessionProperties(
    const QString& interface, const QVariantMap& changed, const QStringList&)
{
    if (interface == kSession && changed.contains("LockedHint"))
        SetSessionLocked(changed.value("LockedHint").toBool());
}

void SessionWatch::OnScreenSaverActive(bool active)
{
    const bool was = Locked();
    screenSaverActive_ = active;
    Report(was);
}

void SessionWatch::OnPrepareForSleep(bool sleeping)
{
    if (sleeping == sleeping_)
        return;
    sleeping_ = sleeping;
    emit sleepChanged(sleeping);
    // The handlers ran: logind may go on (closing the descriptor gives the delay back).
    if (sleeping)
        sleepDelay_ = QDBusUnixFileDescriptor();
    else
        TakeSleepDelay();
}

} // namespace vexlo::desktop
