// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "ui/common/TextLookup.h"

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace vexlo::ui {

// The program's notification-area icon: an icon, a tip, and the menu Open / About / Exit
// (Open the default item), with an optional submenu and items after Open. A chosen item, and
// a left click or double click (Open), reach the owner as command(id). When the shell's tray
// comes back after a restart, Qt adds the icon again with the icon and tip it had.
class CTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit CTrayIcon(QObject* parent = nullptr);
    ~CTrayIcon() override;

    // Adds the icon. On X11 also when the desktop has no tray yet: the icon docks as soon as
    // a tray appears (a panel started after the program). Elsewhere (Wayland) only when a
    // StatusNotifier host runs: Qt's fall-back there is the X11 tray, which does not exist.
    // Returns whether a tray shows it now.
    bool Create(const QString& tip, int iconId);
    // The texts of Open, About and Exit, and the tip.
    void SetTexts(const QString& open, const QString& about, const QString& exit);
    void SetTip(const QString& tip);
    // Open, About, Exit and the tool tip in the language `text` reads.
    void ApplyTexts(const TextLookup& text);
    // Changes the icon shown (icon resource number).
    void SetIcon(int iconId);
    // Deletes the icon.
    void Remove();
    // Puts `submenu` (owned by the caller, outliving the tray) right after Open.
    void AddSubmenu(QMenu* submenu);
    // Puts `action` (owned by the caller, outliving the tray) right before About, so after
    // Open and the submenu.
    void AddItem(QAction* action);

    bool IsAdded() const { return tray_ != nullptr; }
    int iconId() const { return iconId_; }
    QString tip() const { return tip_; }
    // The context menu; it exists also when the desktop has no tray.
    QMenu* menu() const { return menu_; }

signals:
    void command(int id);

private:
    QSystemTrayIcon* tray_ = nullptr;
    QMenu* menu_;
    QAction* open_;
    QAction* about_;
    QAction* exit_;
    int iconId_ = 0;
    QString tip_;
};

} // namespace vexlo::ui
