// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/NoKeyboardPanel.h"

#include "ui/tray/TrayIcons.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vexlo::ui {

namespace {
constexpr int kCardWidth = 520;
constexpr int kIconSide = 64;
constexpr int kSideMargin = 28;
const QColor kVeil(0x0c, 0x0f, 0x14, 0xd8);
} // namespace

NoKeyboardPanel::NoKeyboardPanel(QWidget* parent)
    : QFrame(parent)
    , card_(new QFrame(this))
    , title_(new QLabel(card_))
    , body_(new QLabel(card_))
{
    setObjectName("NoKeyboardPanel");
    card_->setObjectName("NoKeyboardCard");
    card_->setStyleSheet(
        "#NoKeyboardCard { background: #171b22; border: 1px solid #3da5ff; border-radius: 10px; }"
        "#NoKeyboardCard QLabel { background: transparent; }"
        "#NoKeyboardTitle { color: #ffffff; font-size: 14pt; font-weight: bold; }"
        "#NoKeyboardBody { color: #d5dae3; font-size: 10pt; }");
    card_->setFixedWidth(kCardWidth);
    auto* icon = new QLabel(card_);
    icon->setPixmap(TrayIconFor(device::kTrayIconDisconnected).pixmap(kIconSide, kIconSide));
    title_->setObjectName("NoKeyboardTitle");
    body_->setObjectName("NoKeyboardBody");
    body_->setWordWrap(true);
    body_->setTextFormat(Qt::PlainText);
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(kSideMargin, 22, kSideMargin, 24);
    layout->setSpacing(12);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addWidget(title_, 0, Qt::AlignHCenter);
    layout->addWidget(body_);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(card_, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    hide();
}

void NoKeyboardPanel::SetTexts(const QString& title, const QString& body)
{
    title_->setText(title);
    body_->setText(body);
    // A wrapped label's own size hint is for another width: a long text (a refused node's
    // fix, what an unexpected interface offers) would be cut at the card's foot.
    body_->setMinimumHeight(body_->heightForWidth(kCardWidth - 2 * kSideMargin));
}

QString NoKeyboardPanel::title() const
{
    return title_->text();
}

QString NoKeyboardPanel::body() const
{
    return body_->text();
}

void NoKeyboardPanel::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), kVeil);
}

} // namespace vexlo::ui
