// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QDialog>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;

namespace vexlo::settings {
class Texts;
}

namespace vexlo::ui {

class LinkLabel;

// The About box: modeless; its texts come from the language file and its link control
// shows the skin's "Link" address. OK and Cancel hide it; F1 asks the help handler.
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    CAboutDlg(const settings::Texts& texts, const QUrl& link, QWidget* parent = nullptr);

    // WM_LANGUAGE_CHANGED: sets every text again from the language of `index`.
    void OnLanguageChanged(int index);
    void SetHelpHandler(std::function<void()> handler) { helpHandler_ = std::move(handler); }
    // Hides the box when it is showing (keyboard removed, exit).
    void CloseIfOpen() { hide(); }
    LinkLabel* link() const { return link_; }

protected:
    void accept() override { hide(); }
    void reject() override { hide(); }
    void keyPressEvent(QKeyEvent* event) override;

private:
    const settings::Texts& texts_;
    QLabel* about_;
    QLabel* copyright_;
    LinkLabel* link_;
    QPushButton* ok_;
    std::function<void()> helpHandler_;
};

} // namespace vexlo::ui
