#include "ui/tray/CTrayIcon.h"

#include "ui/common/WindowMessages.h"
#include "ui/tray/TrayIcons.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace vexlo::ui {

CTrayIcon::CTrayIcon(QObject* parent)
    : QObject(parent)
{
}

CTrayIcon::~CTrayIcon()
{
    Remove();
}

bool CTrayIcon::Create(const QString& tip, int iconId)
{
    if (tray_)
        return true;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    iconId_ = iconId;
    tip_ = tip;
    menu_ = new QMenu();
    QAction* open = menu_->addAction("Open", this, [this] { emit command(ID_TRAY_OPEN); });
    menu_->addAction("About", this, [this] { emit command(ID_TRAY_ABOUT); });
    menu_->addSeparator();
    menu_->addAction("Exit", this, [this] { emit command(ID_TRAY_EXIT); });
    menu_->setDefaultAction(open);
    tray_ = new QSystemTrayIcon(TrayIconFor(iconId), this);
    tray_->setToolTip(tip);
    tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            emit command(ID_TRAY_OPEN);
    });
    tray_->show();
    return true;
}

void CTrayIcon::SetIcon(int iconId)
{
    iconId_ = iconId;
    if (tray_)
        tray_->setIcon(TrayIconFor(iconId));
}

void CTrayIcon::Remove()
{
    if (tray_) {
        tray_->hide();
        delete tray_;
        tray_ = nullptr;
    }
    delete menu_;
    menu_ = nullptr;
}

} // namespace vexlo::ui
