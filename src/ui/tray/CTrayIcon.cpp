// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/tray/CTrayIcon.h"

#include "settings/TextKeys.h"
#include "ui/common/WindowMessages.h"
#include "ui/tray/TrayIcons.h"

#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace vexlo::ui {

// The menu is built before any tray icon exists, so texts, submenu and items can be set before
// Create. It has no parent, since a QMenu takes only a widget as one, and the destructor has to
// delete it. The English texts hold until SetTexts.
CTrayIcon::CTrayIcon(QObject* parent)
    : QObject(parent)
    , menu_(new QMenu())
{
    open_ = menu_->addAction("Open", this, [this] { emit command(ID_TRAY_OPEN); });
    about_ = menu_->addAction("About", this, [this] { emit command(ID_TRAY_ABOUT); });
    menu_->addSeparator();
    exit_ = menu_->addAction("Exit", this, [this] { emit command(ID_TRAY_EXIT); });
    menu_->setDefaultAction(open_);
    // Items say more in their tool tips (which idle source the idle item hears).
    menu_->setToolTipsVisible(true);
}

CTrayIcon::~CTrayIcon()
{
    // The icon goes first because it still refers to the menu, which it does not own.
    Remove();
    delete menu_;
}

bool CTrayIcon::Create(const QString& tip, int iconId)
{
    // A repeated call keeps the present icon and tip and only tells whether a tray is there now.
    if (tray_)
        return QSystemTrayIcon::isSystemTrayAvailable();
    iconId_ = iconId;
    tip_ = tip;
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    if (!available && QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    tray_ = new QSystemTrayIcon(TrayIconFor(iconId), this);
    tray_->setToolTip(tip);
    tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A right click is not passed on: it opens the context menu.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            emit command(ID_TRAY_OPEN);
    });
    tray_->show();
    return available;
}

void CTrayIcon::SetTexts(const QString& open, const QString& about, const QString& exit)
{
    open_->setText(open);
    about_->setText(about);
    exit_->setText(exit);
}

void CTrayIcon::SetTip(const QString& tip)
{
    tip_ = tip;
    if (tray_)
        tray_->setToolTip(tip);
}

void CTrayIcon::ApplyTexts(const TextLookup& text)
{
    using namespace settings::textkey;
    SetTexts(text(TRAY_OPEN), text(TRAY_ABOUT), text(TRAY_EXIT));
    SetTip(text(KEYBOARD_TRAY_DESC));
}

void CTrayIcon::AddSubmenu(QMenu* submenu)
{
    const QList<QAction*> actions = menu_->actions();
    const qsizetype open = actions.indexOf(open_);
    // Past the last action, value() gives null and insertMenu appends. With Open at 0 the submenu
    // goes before the action at 1.
    menu_->insertMenu(actions.value(open + 1), submenu);
}

void CTrayIcon::AddItem(QAction* action)
{
    // Items keep the order of their calls: adding A and then B gives A, B, About.
    menu_->insertAction(about_, action);
}

void CTrayIcon::SetIcon(int iconId)
{
    iconId_ = iconId;
    if (tray_)
        tray_->setIcon(TrayIconFor(iconId));
}

// Can be called repeatedly. The menu survives, so Create can put the icon back with it.
void CTrayIcon::Remove()
{
    if (tray_) {
        tray_->hide();
        delete tray_;
        tray_ = nullptr;
    }
}

} // namespace vexlo::ui
