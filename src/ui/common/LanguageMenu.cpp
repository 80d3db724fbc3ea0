// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/common/LanguageMenu.h"

#include "settings/Language.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

#include <QActionGroup>

namespace vexlo::ui {

LanguageMenu::LanguageMenu(const settings::Texts* texts, Choice choice, QWidget* parent)
    : QMenu(parent)
    , texts_(texts)
    , choice_(std::move(choice))
{
    setObjectName("LanguageMenu");
    connect(this, &QMenu::aboutToShow, this, &LanguageMenu::Fill);
    Fill();
}

void LanguageMenu::OnLanguageChanged(int index)
{
    index_ = index;
    setTitle(texts_ ? QString::fromStdString(texts_->GetText(settings::textkey::LANGUAGE_MENU, index))
                    : QString("#Error"));
    Fill();
}

void LanguageMenu::Fill()
{
    clear();
    if (!texts_)
        return;
    const uint32_t chosen = choice_.chosen ? choice_.chosen() : settings::kFollowSystemLanguage;
    delete group_;
    group_ = new QActionGroup(this);
    auto add = [&](const QString& text, uint32_t id) {
        QAction* action = addAction(text, this, [this, id] { Choose(id); });
        action->setCheckable(true);
        action->setChecked(id == chosen);
        action->setData(id);
        group_->addAction(action);
    };
    add(QString::fromStdString(texts_->GetText(settings::textkey::LANGUAGE_SYSTEM, index_)),
        settings::kFollowSystemLanguage);
    addSeparator();
    // Each language by its own name (from its own file), so the list reads the same in every
    // language and a user who cannot read the current one still finds theirs.
    for (int i = 0; i < settings::kSupportedLanguageCount; ++i)
        if (texts_->HasLanguageFile(i))
            add(QString::fromStdString(texts_->GetText(settings::textkey::LANGUAGE_NAME, i)),
                settings::kSupportedLanguages[i]);
}

void LanguageMenu::Choose(uint32_t languageId)
{
    if (choice_.choose && choice_.choose(languageId))
        emit languageChosen();
}

} // namespace vexlo::ui
