// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/FirmwareNotice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace vexlo::ui {

FirmwareNotice::FirmwareNotice(QWidget* parent)
    : QFrame(parent)
    , label_(new QLabel(this))
    , close_(new QToolButton(this))
{
    setObjectName("FirmwareNotice");
    setStyleSheet("#FirmwareNotice { background: #2a2114; border: 1px solid #8a6420; border-radius: 6px; }"
                  "#FirmwareNotice QLabel { color: #f2c46d; font-size: 8pt; background: transparent; }"
                  "#FirmwareNotice QToolButton { color: #f2c46d; border: none; background: transparent; }");
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    close_->setText(QStringLiteral("✕"));
    close_->setCursor(Qt::PointingHandCursor);
    connect(close_, &QToolButton::clicked, this, &QWidget::hide);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 2, 2);
    layout->setSpacing(4);
    layout->addWidget(label_, 1);
    layout->addWidget(close_, 0, Qt::AlignTop);
    hide();
}

void FirmwareNotice::Show(const QString& text)
{
    label_->setText(text);
    setToolTip(text);
    show();
    raise();
}

QString FirmwareNotice::text() const
{
    return label_->text();
}

} // namespace vexlo::ui
