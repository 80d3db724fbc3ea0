// SPDX-License-Identifier: GPL-3.0-or-later
// The window's tray item "Serve lighting programs (OpenRGB SDK)": off by default; turned on,
// it keeps the choice and runs vexloctl serve, which a lighting program then reaches; turned
// off, it ends the server.
#include "UiTestMain.h"

#include "sdk/SdkSettings.h"
#include "settings/SettingsStore.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"
#include "ui/sdkserver/SdkServerView.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vexlo::ui {
namespace {

// A port of the tests' range, free now.
int FreeTestPort()
{
    for (int port = 16700; port < 16800; ++port) {
        QTcpSocket probe;
        probe.connectToHost("127.0.0.1", quint16(port));
        if (!probe.waitForConnected(100))
            return port;
    }
    return 0;
}

// One answer to a controller-count request: 16-byte header, then the count.
int ControllerCount(QTcpSocket& socket)
{
    const char request[16] = { 'O', 'R', 'G', 'B' };
    socket.write(request, sizeof request);
    if (!socket.waitForBytesWritten(2000))
        return -1;
    while (socket.bytesAvailable() < 20)
        if (!socket.waitForReadyRead(2000))
            return -1;
    const QByteArray answer = socket.read(20);
    return answer.at(16);
}

TEST(SdkServerViewTest, TheTrayItemStartsAndStopsTheServerAndKeepsTheChoice)
{
    TestApp();
    QTemporaryDir folder;
    const settings::FrameworkStore store((folder.path() + "/registry.ini").toStdString(), "Vexlo");
    const int port = FreeTestPort();
    ASSERT_NE(port, 0);
    store.WriteProfileInt(sdk::kSdkSection, sdk::kSdkPortEntry, port);
    auto keyboard = sim::SimKeyboard::Create();
    sim::SimHidrawTree tree((folder.path() + "/tree").toStdString());
    tree.AddKeyboard(keyboard);
    ASSERT_TRUE(tree.Start());

    SdkServerView view(&store, nullptr);
    view.SetProgram(VEXLOCTL_PATH);
    view.SetHidrawRoot(QString::fromStdString(tree.Root()));
    view.StartIfEnabled();
    EXPECT_FALSE(view.TrayAction().isChecked()) << "off by default";
    EXPECT_FALSE(view.Running());

    view.TrayAction().trigger();
    EXPECT_TRUE(view.TrayAction().isChecked());
    EXPECT_TRUE(sdk::ServerEnabledSetting(store));
    QTcpSocket client;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (client.state() != QAbstractSocket::ConnectedState) {
                client.abort();
                client.connectToHost("127.0.0.1", quint16(port));
                client.waitForConnected(200);
            }
            return client.state() == QAbstractSocket::ConnectedState && ControllerCount(client) == 1;
        },
        10000));

    view.TrayAction().trigger();
    EXPECT_FALSE(view.Running());
    EXPECT_FALSE(sdk::ServerEnabledSetting(store));
    QTcpSocket late;
    late.connectToHost("127.0.0.1", quint16(port));
    EXPECT_FALSE(late.waitForConnected(1000)) << "the server still listens";
    tree.Stop();
}

// The port is taken (the shipped user unit runs a server, say): the server ends at once,
// the item goes off and the window is told why in the server's own words. What streamed
// colours cost the keyboard's memory is told the first time the item is turned on only.
TEST(SdkServerViewTest, TheItemFollowsAServerThatEndsAndTheWindowIsToldWhy)
{
    TestApp();
    QTemporaryDir folder;
    const settings::FrameworkStore store((folder.path() + "/registry.ini").toStdString(), "Vexlo");
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const int port = taken.serverPort();
    store.WriteProfileInt(sdk::kSdkSection, sdk::kSdkPortEntry, port);

    SdkServerView view(&store, nullptr);
    view.SetProgram(VEXLOCTL_PATH);
    view.SetHidrawRoot(folder.path()); // no keyboard: the server runs without one
    QSignalSpy told(&view, &SdkServerView::told);
    view.TrayAction().trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.TrayAction().isChecked(); }, 10000));
    EXPECT_FALSE(sdk::ServerEnabledSetting(store));
    ASSERT_EQ(told.size(), 2);
    EXPECT_EQ(told[0][0].toString(), "SDK_SERVER_MEMORY_NOTICE");
    EXPECT_EQ(told[0][1].toString(), "36000") << "10 frames a second for an hour";
    EXPECT_EQ(told[1][0].toString(), "SDK_SERVER_ENDED");
    const QString why = told[1][1].toString();
    EXPECT_TRUE(why.startsWith(QString("cannot listen on 127.0.0.1 port %1: ").arg(port)))
        << why.toStdString();

    taken.close();
    view.TrayAction().trigger();
    EXPECT_TRUE(view.TrayAction().isChecked());
    EXPECT_TRUE(view.Running());
    view.Stop();
    EXPECT_EQ(told.size(), 2) << "no second memory notice, and nothing told when the window stops it";
    EXPECT_TRUE(view.TrayAction().isChecked()) << "the window stopping its server is no end by itself";
}

} // namespace
} // namespace vexlo::ui
