// SPDX-License-Identifier: GPL-3.0-or-later
// The program's session bus object and the idle source over the bus, on the private bus of
// the test process (PrivateSessionBus.cpp): calls from another connection as a desktop script
// makes them, the live introspection against the installed interface file, and GNOME's idle
// monitor played by a small service of the test.
#include "desktop/DesktopBus.h"
#include "desktop/DBusIdleSource.h"
#include "ui/UiTestMain.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <map>

namespace vexlo::desktop {
namespace {

constexpr int kWaitMs = 5000;

// A second connection to the session bus, as a desktop script's.
QDBusConnection ScriptConnection()
{
    static const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    return QDBusConnection::connectToBus(address, QStringLiteral("script"));
}

QDBusMessage CallProgram(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kBusName, kBusPath, kBusInterface, method);
    call.setArguments(arguments);
    return call;
}

// Method name -> argument signature of the interface in an introspection document.
std::map<QString, QString> Methods(const QString& xml)
{
    std::map<QString, QString> methods;
    QXmlStreamReader reader(xml);
    bool inInterface = false;
    QString method;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"interface")
            inInterface = reader.attributes().value("name") == QLatin1String(kBusInterface);
        else if (reader.isEndElement() && reader.name() == u"interface")
            inInterface = false;
        else if (inInterface && reader.isStartElement() && reader.name() == u"method")
            methods[method = reader.attributes().value("name").toString()];
        else if (inInterface && reader.isStartElement() && reader.name() == u"arg" && !method.isEmpty())
            methods[method] += reader.attributes().value("type").toString();
    }
    return methods;
}

class DesktopBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no session bus";
        QString error;
        ASSERT_TRUE(bus_.Register(&error)) << error.toStdString();
    }

    DesktopBus bus_;
};

TEST_F(DesktopBusTest, ScriptsReportFocusAndIdleAndReadTheFocusSource)
{
    QSignalSpy focus(&bus_, &DesktopBus::focusReported);
    QSignalSpy idle(&bus_, &DesktopBus::idleReported);
    bus_.SetFocusSource("wlroots");
    QDBusConnection script = ScriptConnection();
    script.asyncCall(CallProgram("FocusChanged", { QString("org.gnome.Nautilus"), QString("Home — Files") }));
    script.asyncCall(CallProgram("SetIdle", { true }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return focus.size() == 1 && idle.size() == 1; }, kWaitMs));
    const auto window = focus.at(0).at(0).value<session::FocusedWindow>();
    EXPECT_EQ(window.appId, "org.gnome.Nautilus");
    EXPECT_EQ(window.title, "Home — Files");
    EXPECT_TRUE(idle.at(0).at(0).toBool());

    QDBusMessage get
        = QDBusMessage::createMethodCall(kBusName, kBusPath, "org.freedesktop.DBus.Properties", "Get");
    get.setArguments({ QString(kBusInterface), QString("FocusSource") });
    QDBusPendingCall pending = script.asyncCall(get);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, kWaitMs));
    const QDBusReply<QDBusVariant> source = pending.reply();
    ASSERT_TRUE(source.isValid()) << source.error().message().toStdString();
    EXPECT_EQ(source.value().variant().toString(), "wlroots");

    // A call with the wrong arguments is refused by the bus layer and reaches nothing.
    QDBusPendingCall wrong = script.asyncCall(CallProgram("FocusChanged", { 7 }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return wrong.isFinished(); }, kWaitMs));
    EXPECT_TRUE(wrong.isError());
    EXPECT_EQ(focus.size(), 1);
}

TEST_F(DesktopBusTest, TheLiveInterfaceIsTheInstalledInterfaceFile)
{
    QFile file(VEXLO_SOURCE_DIR "/packaging/dbus/io.github.vexlo.Vexlo1.xml");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto installed = Methods(QString::fromUtf8(file.readAll()));
    ASSERT_EQ(installed.size(), 2u);

    QDBusPendingCall pending = ScriptConnection().asyncCall(QDBusMessage::createMethodCall(
        kBusName, kBusPath, "org.freedesktop.DBus.Introspectable", "Introspect"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, kWaitMs));
    const QDBusReply<QString> live = pending.reply();
    ASSERT_TRUE(live.isValid());
    EXPECT_EQ(Methods(live.value()), installed);
    EXPECT_TRUE(live.value().contains("<property name=\"FocusSource\" type=\"s\" access=\"read\"/>"));
}

TEST_F(DesktopBusTest, ASecondProgramCannotTakeTheName)
{
    DesktopBus second;
    QString error;
    EXPECT_FALSE(second.Register(&error));
    EXPECT_FALSE(error.isEmpty());
}

// GNOME's idle monitor as Mutter offers it: a watch for a delay of no input, and one for the
// next input; both fire WatchFired(id).
class FakeIdleMonitor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    uint nextId = 1;
    std::map<uint, qulonglong> idleWatches; // id -> delay
    std::vector<uint> activeWatches;

    void FireIdle() { emit WatchFired(idleWatches.begin()->first); }
    void FireActive() { emit WatchFired(activeWatches.back()); }

public slots:
    Q_SCRIPTABLE uint AddIdleWatch(qulonglong interval)
    {
        idleWatches[nextId] = interval;
        return nextId++;
    }
    Q_SCRIPTABLE uint AddUserActiveWatch()
    {
        activeWatches.push_back(nextId);
        return nextId++;
    }
    Q_SCRIPTABLE void RemoveWatch(uint id)
    {
        idleWatches.erase(id);
        std::erase(activeWatches, id);
    }

signals:
    Q_SCRIPTABLE void WatchFired(uint id);
};

TEST(DBusIdleSourceTest, FollowsGnomesIdleMonitorWithTheSettingsDelay)
{
    TestApp();
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus";
    FakeIdleMonitor monitor;
    QDBusConnection shell = ScriptConnection();
    ASSERT_TRUE(shell.registerObject("/org/gnome/Mutter/IdleMonitor/Core", &monitor,
        QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals));
    ASSERT_TRUE(shell.registerService("org.gnome.Mutter.IdleMonitor"));

    // The source calls blocking; the fake answers from this thread's event loop, so the
    // source runs on a thread of its own here and its reports come back queued.
    QThread thread;
    auto* source = new DBusIdleSource;
    source->moveToThread(&thread);
    thread.start();
    std::vector<bool> changes;
    QObject receiver;
    QObject::connect(
        source, &DBusIdleSource::idleChanged, &receiver, [&](bool idle) { changes.push_back(idle); });
    DBusIdleSource::Kind kind = DBusIdleSource::Kind::None;
    QMetaObject::invokeMethod(source, [&] { kind = source->Start(std::chrono::minutes(3)); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return kind != DBusIdleSource::Kind::None; }, kWaitMs));
    EXPECT_EQ(kind, DBusIdleSource::Kind::GnomeIdleMonitor);
    ASSERT_EQ(monitor.idleWatches.size(), 1u);
    EXPECT_EQ(monitor.idleWatches.begin()->second, 180000u);

    monitor.FireIdle();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return changes.size() == 1 && !monitor.activeWatches.empty(); }, kWaitMs));
    EXPECT_TRUE(changes.at(0));
    monitor.FireActive();
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == 2; }, kWaitMs));
    EXPECT_FALSE(changes.at(1));

    // Stopping removes the watch; the source ends on its own thread.
    QMetaObject::invokeMethod(source, [source] {
        source->Stop();
        delete source;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return monitor.idleWatches.empty(); }, kWaitMs));
    thread.quit();
    thread.wait();
    shell.unregisterService("org.gnome.Mutter.IdleMonitor");
}

} // namespace
} // namespace vexlo::desktop

#include "DesktopBusTest.moc"
