// SPDX-License-Identifier: GPL-3.0-or-later

#include "desktop/DesktopScripts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QVariantMap>

namespace vexlo::desktop {

namespace {

constexpr const char* kKWinService = "org.kde.KWin";
constexpr const char* kKWinScriptingPath = "/Scripting";
constexpr const char* kKWinScriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* kShellService = "org.gnome.Shell";
constexpr const char* kShellPath = "/org/gnome/Shell";
constexpr const char* kShellExtensionsInterface = "org.gnome.Shell.Extensions";

// GNOME Shell's ExtensionState numbers.
constexpr int kShellStateEnabled = 1;
constexpr int kShellStateDisabled = 2;
constexpr int kShellStateInitialized = 6;

QDBusMessage CallKWin(const char* method, const QVariantList& arguments)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kKWinService, kKWinScriptingPath, kKWinScriptingInterface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
}

bool ServiceAnswers(const char* service)
{
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(service).value();
}

} // namespace

bool KWinAnswers()
{
    return ServiceAnswers(kKWinService);
}

bool KWinScriptLoaded()
{
    const QDBusReply<bool> loaded = CallKWin("isScriptLoaded", { QString(kKWinScriptName) });
    return loaded.isValid() && loaded.value();
}

bool LoadKWinScript(const QString& scriptFile, QString* error)
{
    // A script of an earlier run (or of a crash) would report every activation twice.
    if (KWinScriptLoaded())
        UnloadKWinScript();
    const QDBusReply<int> id = CallKWin("loadScript", { scriptFile, QString(kKWinScriptName) });
    if (!id.isValid() || id.value() < 0) {
        if (error)
            *error = id.isValid() ? QStringLiteral("KWin refused the script %1").arg(scriptFile)
                                  : id.error().message();
        return false;
    }
    // start() runs every loaded script that does not run yet, on Plasma 5 and 6 alike.
    const QDBusMessage started = CallKWin("start", {});
    if (started.type() == QDBusMessage::ErrorMessage) {
        if (error)
            *error = started.errorMessage();
        return false;
    }
    return true;
}

bool UnloadKWinScript()
{
    const QDBusReply<bool> unloaded = CallKWin("unloadScript", { QString(kKWinScriptName) });
    return unloaded.isValid() && unloaded.value();
}

GnomeExtensionState QueryGnomeExtension()
{
    if (!ServiceAnswers(kShellService))
        return GnomeExtensionState::NoShell;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kShellService, kShellPath, kShellExtensionsInterface, QStringLiteral("GetExtensionInfo"));
    call.setArguments({ QString(kGnomeExtensionUuid) });
    const QDBusReply<QVariantMap> info
        = QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
    if (!info.isValid())
        return GnomeExtensionState::NoShell;
    if (info.value().isEmpty())
        return GnomeExtensionState::NotInstalled;
    switch (info.value().value(QStringLiteral("state")).toInt()) {
    case kShellStateEnabled:
        return GnomeExtensionState::Enabled;
    case kShellStateDisabled:
    case kShellStateInitialized:
        return GnomeExtensionState::Disabled;
    default:
        return GnomeExtensionState::Failed;
    }
}

QString GnomeExtensionEnableCommand()
{
    return QStringLiteral("gnome-extensions enable %1").arg(kGnomeExtensionUuid);
}

} // namespace vexlo::desktop
