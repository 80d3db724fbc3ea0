// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Picks an item of the menu a button opens, with the mouse, as a person does.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace vexlo::ui {

// Clicks `button`, then the item named `item` of the menu it opens; returns when the menu
// and everything the item started have returned. False when the menu had no such item.
inline bool ChooseFromButtonMenu(QWidget* button, const QString& item)
{
    bool found = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&timer, &found, item] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        timer.stop();
        for (QAction* action : menu->actions())
            if (action->text() == item) {
                found = true;
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        menu->close();
    });
    timer.start();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    return found;
}

} // namespace vexlo::ui
