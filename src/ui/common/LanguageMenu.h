// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QMenu>
#include <cstdint>
#include <functional>

class QActionGroup;

namespace vexlo::settings {
class Texts;
}

namespace vexlo::ui {

// The "Language" submenu: "System language" (follow the desktop's locale) and every language
// whose file is installed, each by its own name, the stored choice checked. Its items are made
// anew each time it opens, so a language file added or removed shows at once.
class LanguageMenu : public QMenu {
    Q_OBJECT
public:
    struct Choice {
        std::function<uint32_t()> chosen; // the stored language id, 0 to follow the desktop
        std::function<bool(uint32_t)> choose; // stores a choice; false when it could not
    };

    LanguageMenu(const settings::Texts* texts, Choice choice, QWidget* parent = nullptr);

    // The menu's title and "System language" in the language of `index`.
    void OnLanguageChanged(int index);

signals:
    // A language was chosen and stored: the window sets its texts again.
    void languageChosen();

private:
    void Fill();
    void Choose(uint32_t languageId);

    const settings::Texts* texts_;
    Choice choice_;
    QActionGroup* group_ = nullptr;
    int index_ = 0;
};

} // namespace vexlo::ui
