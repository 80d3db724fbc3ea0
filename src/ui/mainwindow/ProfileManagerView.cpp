// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/ProfileManagerView.h"

#include "session/ConfigSession.h"
#include "settings/TextKeys.h"
#include "ui/common/SessionSignals.h"
#include "ui/mainwindow/MainWidgets.h"
#include "ui/skin/CPngButton.h"

#include <QCursor>
#include <QToolButton>
#include <QToolTip>

namespace vexlo::ui {

namespace {

constexpr const char* kMenuTitle = "Profiles"; // as a submenu of the tray menu
constexpr qsizetype kItemsAfterProfiles = 2; // a separator and the rules item
constexpr int kArrowSide = 22; // the arrow segment's width
constexpr int kArrowMargin = 3;

} // namespace

ProfileManagerView::ProfileManagerView(
    MainWidgets& widgets, SessionSignals& changes, QWidget& window, ProfileDialogEnv dialogEnv)
    : QObject(&window)
    , widgets_(widgets)
    , changes_(changes)
    , window_(window)
    , dialogEnv_(std::move(dialogEnv))
{
    menu_.setTitle(kMenuTitle);
    // A tool tip that is up, or comes up, would cover the menu.
    connect(&menu_, &QMenu::aboutToShow, this, [] { QToolTip::hideText(); });
    connect(&changes, &SessionSignals::profilesChanged, this, &ProfileManagerView::RefreshMenu);
}

void ProfileManagerView::SetRulesItemText(const QString& text)
{
    rulesItemText_ = text;
    if (rulesItem_)
        rulesItem_->setText(text);
}

void ProfileManagerView::SetSession(session::ConfigSession* session)
{
    session_ = session;
    if (dialog_)
        dialog_->SetManager(session_ ? &session_->Profiles() : nullptr);
    RefreshMenu();
    // The button exists once the window has placed its buttons.
    if (CPngButton* button = widgets_.Button(IDC_PROFILES);
        button && button->contextMenuPolicy() != Qt::CustomContextMenu) {
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
            [this, button](const QPoint& at) { menu_.popup(button->mapToGlobal(at)); });
        // A split button: the name opens the manager, the arrow segment (divided from it by
        // a line and as tall as the button, so it reads as a part of its own) opens the list
        // of profiles below the button, as its arrow suggests.
        auto* arrow = new QToolButton(button);
        arrow->setObjectName("ProfileMenuArrow");
        arrow->setAccessibleName(menu_.title()); // renamed with the menu at a language change
        arrow->setArrowType(Qt::DownArrow);
        arrow->setAutoRaise(true);
        arrow->setCursor(Qt::PointingHandCursor);
        arrow->setStyleSheet("QToolButton { background: transparent; border: none;"
                             " border-left: 1px solid rgba(232, 235, 240, 90); padding: 0; }"
                             "QToolButton:hover { background: rgba(61, 165, 255, 60); }");
        arrow->setGeometry(button->width() - kArrowSide - kArrowMargin, kArrowMargin, kArrowSide,
            button->height() - 2 * kArrowMargin);
        arrow->show();
        connect(arrow, &QToolButton::clicked, this,
            [this, button] { menu_.popup(button->mapToGlobal(QPoint(0, button->height()))); });
    }
}

CVexlo_DlgProfile& ProfileManagerView::Dialog()
{
    if (!dialog_) {
        dialog_ = new CVexlo_DlgProfile(dialogEnv_, changes_, &window_);
        dialog_->SetManager(session_ ? &session_->Profiles() : nullptr);
        if (dialogMade_)
            dialogMade_(*dialog_);
    }
    return *dialog_;
}

void ProfileManagerView::RefreshMenu()
{
    if (!session_)
        return;
    const std::vector<session::ProfileMenuItem>& items = session_->Switching().ProfileMenu();
    // The items are updated in place: a menu command refreshes the menu while its action is
    // still reporting the click.
    const QList<QAction*> actions = menu_.actions();
    bool same = actions.size() == qsizetype(items.size()) + kItemsAfterProfiles;
    for (std::size_t i = 0; same && i < items.size(); ++i)
        same = actions[qsizetype(i)]->data().toInt() == items[i].command;
    if (!same) {
        menu_.clear();
        for (const session::ProfileMenuItem& item : items) {
            QAction* action = item.command == 0 ? menu_.addSeparator() : menu_.addAction(QString());
            action->setData(item.command);
            action->setCheckable(item.command != 0);
            if (item.command != 0)
                connect(action, &QAction::triggered, this, [this, id = item.command] { OnCommand(id); });
        }
        menu_.addSeparator();
        rulesItem_ = menu_.addAction(rulesItemText_, this, &ProfileManagerView::rulesRequested);
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        QAction* action = menu_.actions()[qsizetype(i)];
        if (items[i].command == 0)
            continue;
        action->setText(QString::fromStdString(items[i].text).replace('&', "&&"));
        action->setChecked(items[i].checked);
    }
}

bool ProfileManagerView::OnCommand(int id)
{
    if (id == IDC_PROFILES) {
        if (!Dialog().isVisible())
            Dialog().OpenModal();
        return true;
    }
    if (id == IDC_PROFILE_MENU) {
        menu_.popup(QCursor::pos());
        return true;
    }
    if (id >= session::kProfileMenuFirstCommand && id <= session::kProfileMenuLastCommand) {
        if (session_)
            session_->Switching().OnProfileMenuCommand(id);
        return true;
    }
    return false;
}

void ProfileManagerView::ApplyTexts(const TextLookup& text)
{
    menu_.setTitle(text(settings::textkey::TRAY_PROFILES));
    if (auto* arrow = window_.findChild<QWidget*>("ProfileMenuArrow"))
        arrow->setAccessibleName(menu_.title());
    SetRulesItemText(text(settings::textkey::AUTO_RULES_ITEM));
}

} // namespace vexlo::ui
