// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/help/HelpWindow.h"

#include "settings/Language.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vexlo::ui {

// Chooses a help page, shows it and routes the links clicked in it. HelpPageFor finds the file,
// ShowPage loads it and keeps its language, and FollowLink either loads the target in the browser
// or hands it to openUrl_. The notice label appears only after a failed hand-over, and the next
// page or successful link hides it.
QString HelpPageFor(const QString& helpFolder, int languageIndex)
{
    const QDir folder(helpFolder);
    // Index 0 has no folder of its own and uses the top page, as does an index outside the
    // language table.
    if (languageIndex > 0 && languageIndex < settings::kSupportedLanguageCount) {
        // The language number as four upper-case hex digits: 0x407 gives "0407" and 0xC0A gives
        // "0C0A". The case matters on file systems that distinguish it.
        const QString code
            = QString("%1").arg(settings::kSupportedLanguages[languageIndex], 4, 16, QChar('0')).toUpper();
        const QString translated = folder.filePath(code + "/index.html");
        if (QFileInfo(translated).isFile())
            return translated;
    }
    return folder.filePath("index.html");
}

HelpWindow::HelpWindow(
    const settings::Texts& texts, std::function<bool(const QUrl&)> openUrl, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , texts_(texts)
    , openUrl_(std::move(openUrl))
    , browser_(new QTextBrowser(this))
    , notice_(new QLabel(this))
{
    setObjectName("HelpWindow");
    browser_->setObjectName("HelpBrowser");
    // Every link comes to FollowLink, which decides where it opens.
    browser_->setOpenLinks(false);
    browser_->setOpenExternalLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::FollowLink);
    notice_->setObjectName("HelpNotice");
    notice_->setWordWrap(true);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(browser_);
    layout->addWidget(notice_);
    resize(760, 620);
}

void HelpWindow::ShowPage(const QString& file, int languageIndex)
{
    // Kept for FollowLink, whose notice must be in the language of the page shown.
    languageIndex_ = languageIndex;
    setWindowTitle(
        QString::fromStdString(texts_.GetText(settings::textkey::MAIN_HELP_PROMPT, languageIndex)));
    notice_->hide();
    browser_->setSource(QUrl::fromLocalFile(file));
    // Brings a minimized window back too; raise and activateWindow then put it in front of the
    // others.
    showNormal();
    raise();
    activateWindow();
}

void HelpWindow::FollowLink(const QUrl& link)
{
    // Links in a page are usually relative: "keys.html" becomes a file URL beside the current page
    // and so passes the local test.
    const QUrl target = browser_->source().resolved(link);
    if (target.isLocalFile() || target.scheme().isEmpty()) {
        notice_->hide();
        // setSource does not emit anchorClicked, so loading the page does not come back here.
        browser_->setSource(target);
        return;
    }
    // A missing openUrl_ is treated like a refusal, and the address is shown for the user to copy.
    if (openUrl_ && openUrl_(target)) {
        notice_->hide();
        return;
    }
    notice_->setText(QString::fromStdString(settings::FormatWithString(
        texts_.GetText(settings::textkey::BROWSER_FAILED, languageIndex_), target.toString().toStdString())));
    notice_->show();
}

} // namespace vexlo::ui
