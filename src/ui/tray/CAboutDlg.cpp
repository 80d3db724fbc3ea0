// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/tray/CAboutDlg.h"

#include "settings/TextKeys.h"
#include "settings/Texts.h"
#include "ui/tray/TrayIcons.h"
#include "ui/widgets/LinkLabel.h"

#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexlo::ui {

// Builds the controls but fills in only the version line and the link: the title, both text labels
// and the button stay without text until OnLanguageChanged runs, so call it before showing the
// box. `texts` is kept by reference and must outlive the dialog.
CAboutDlg::CAboutDlg(const settings::Texts& texts, const QUrl& link, QWidget* parent)
    : QDialog(parent)
    , texts_(texts)
{
    setObjectName("AboutBox");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(10);
    auto* top = new QHBoxLayout();
    auto* icon = new QLabel(this);
    // 48 is one of the sizes TrayIconFor draws, so at a pixel ratio of 1 the picture is not
    // scaled.
    icon->setPixmap(TrayIconFor(device::kTrayIconConnected).pixmap(48, 48));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts1 = new QVBoxLayout();
    auto* name = new QLabel(QStringLiteral("Vexlo %1").arg(QStringLiteral(VEXLO_VERSION)), this);
    name->setObjectName("aboutVersion");
    QFont nameFont = name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.25);
    name->setFont(nameFont);
    texts1->addWidget(name);
    about_ = new QLabel(this);
    about_->setObjectName("about1206");
    about_->setWordWrap(true);
    copyright_ = new QLabel(this);
    copyright_->setObjectName("about1205");
    copyright_->setWordWrap(true);
    link_ = new LinkLabel(this);
    link_->setObjectName("about1124");
    link_->SetUrl(link);
    texts1->addWidget(about_);
    texts1->addWidget(copyright_);
    texts1->addWidget(link_);
    // The stretch of 1 gives the text column all the spare width; the icon keeps its own.
    top->addLayout(texts1, 1);
    layout->addLayout(top);
    ok_ = new QPushButton(this);
    ok_->setDefault(true);
    // The overridden accept only hides the box, so the same object can be shown again later.
    connect(ok_, &QPushButton::clicked, this, &CAboutDlg::accept);
    layout->addWidget(ok_, 0, Qt::AlignRight);
    setMinimumWidth(420);
}

// The link and the version line are not touched here, as they do not depend on the language.
void CAboutDlg::OnLanguageChanged(int index)
{
    setWindowTitle(QString::fromStdString(texts_.GetText(settings::textkey::LANG_ABOUT_TITLE, index)));
    about_->setText(QString::fromStdString(texts_.GetText(settings::textkey::GUANYU_JIESHAO, index)));
    copyright_->setText(QString::fromStdString(texts_.GetText(settings::textkey::GUANYU_BANQUAN, index)));
    ok_->setText(QString::fromStdString(texts_.GetText(settings::textkey::LANG_ABOUT_OK, index)));
    // Wrapped texts need the height they take at the box's width, which the layout's minimum
    // size does not tell: without it they are cut at top and bottom.
    adjustSize();
}

void CAboutDlg::keyPressEvent(QKeyEvent* event)
{
    // F1 is used up only when a handler is set. Every other key goes to QDialog, whose Escape
    // handling ends in reject and so hides the box.
    if (event->key() == Qt::Key_F1 && helpHandler_) {
        helpHandler_();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vexlo::ui
