// The window's tray item "Serve lighting programs (OpenRGB SDK)": off by default; turned on,
// it keeps the choice and runs vexloctl serve, which a lighting program then reaches; turned
// off, it ends the server.
#include "UiTestMain.h"

#include "sdk/SdkSettings.h"
#include "settings/SettingsStore.h"
#include "sim/SimKeyboard.h"
#include "sim/tree/SimHidrawTree.h"
#include "ui/sdkserver/SdkServerView.h"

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

} // namespace
} // namespace vexlo::ui
