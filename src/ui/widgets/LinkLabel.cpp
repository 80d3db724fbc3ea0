// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/widgets/LinkLabel.h"

#include <QDesktopServices>

namespace vexlo::ui {

LinkLabel::LinkLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    setOpenExternalLinks(false);
    setCursor(Qt::PointingHandCursor);
    opener_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    connect(this, &QLabel::linkActivated, this, [this] {
        if (opener_ && url_.isValid())
            opener_(url_);
    });
}

void LinkLabel::SetUrl(const QUrl& url, const QString& text)
{
    url_ = url;
    const QString shown = (text.isEmpty() ? url.toString() : text).toHtmlEscaped();
    setText(QString("<a href=\"%1\" style=\"color:#3da5ff;text-decoration:none\">%2</a>")
                .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), shown));
}

} // namespace vexlo::ui
