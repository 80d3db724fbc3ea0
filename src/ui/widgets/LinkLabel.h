// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QLabel>
#include <QUrl>
#include <functional>

namespace vexlo::ui {

// A label that shows an address as a link and opens it with the desktop when clicked.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget* parent = nullptr);
    void SetUrl(const QUrl& url, const QString& text = {});
    QUrl url() const { return url_; }
    // Replaces the desktop opener (tests).
    void SetOpener(std::function<void(const QUrl&)> opener) { opener_ = std::move(opener); }

private:
    QUrl url_;
    std::function<void(const QUrl&)> opener_;
};

} // namespace vexlo::ui
