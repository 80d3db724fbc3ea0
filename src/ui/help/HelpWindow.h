// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QTextBrowser;

namespace vexlo::settings {
class Texts;
}

namespace vexlo::ui {

// The help page of the language at `languageIndex`: "<CODE>/index.html" of the help folder
// (CODE as in the language file's name, "0407") when it exists, else "index.html".
QString HelpPageFor(const QString& helpFolder, int languageIndex);

// The program's own help window: a text browser on the installed help pages, so help opens
// where the desktop has no browser. Links between pages are followed in it; web and mail
// addresses go to the desktop's handler, and when none takes one, a line under the page
// names the address.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // openUrl: hands an address to the desktop, false when no program took it.
    HelpWindow(
        const settings::Texts& texts, std::function<bool(const QUrl&)> openUrl, QWidget* parent = nullptr);

    // Shows the page (a local HTML file) and brings the window to the front.
    void ShowPage(const QString& file, int languageIndex);

    QTextBrowser* browser() const { return browser_; }
    // The line naming an address no program opened; hidden otherwise.
    QLabel* notice() const { return notice_; }

private:
    void FollowLink(const QUrl& link);

    const settings::Texts& texts_;
    std::function<bool(const QUrl&)> openUrl_;
    QTextBrowser* browser_ = nullptr;
    QLabel* notice_ = nullptr;
    int languageIndex_ = 0;
};

} // namespace vexlo::ui
