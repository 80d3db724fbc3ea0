// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QApplication>

// One QApplication for the whole test program: offscreen, or the platform named by
// VEXLO_UI_TEST_PLATFORM (tests/desktop/run-under-weston.sh runs window tests on "wayland").
inline QApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = { name, nullptr };
    static QApplication* app = [] {
        const QByteArray platform = qgetenv("VEXLO_UI_TEST_PLATFORM");
        qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
        return new QApplication(argc, argv);
    }();
    return *app;
}
