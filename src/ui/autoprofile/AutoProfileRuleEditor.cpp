// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/autoprofile/AutoProfileRuleEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "device/Commands.h"
#include "settings/TextKeys.h"

namespace vexlo::ui {

namespace {

// The editor's width: its title bar shows the whole title beside the window's buttons.
constexpr int kWidth = 460;

struct MatchChoice {
    session::FocusMatch match;
    std::string_view textKey;
};

constexpr MatchChoice kMatchChoices[] = {
    { session::FocusMatch::AppClass, settings::textkey::AUTO_MATCH_CLASS },
    { session::FocusMatch::Executable, settings::textkey::AUTO_MATCH_EXE },
    { session::FocusMatch::TitleGlob, settings::textkey::AUTO_MATCH_GLOB },
    { session::FocusMatch::TitleRegex, settings::textkey::AUTO_MATCH_REGEX },
};

} // namespace

std::string_view MatchTextKey(session::FocusMatch match)
{
    for (const MatchChoice& choice : kMatchChoices)
        if (choice.match == match)
            return choice.textKey;
    return kMatchChoices[0].textKey;
}

session::AutoProfileRule RuleForWindow(const session::FocusedWindow& window, int profile)
{
    session::AutoProfileRule rule;
    rule.profile = profile;
    if (!window.appId.empty()) {
        rule.pattern = window.appId;
    } else if (!window.instance.empty()) {
        rule.pattern = window.instance;
    } else if (!window.executable.empty()) {
        rule.match = session::FocusMatch::Executable;
        rule.pattern = window.executable;
    } else {
        rule.match = session::FocusMatch::TitleGlob;
        rule.pattern = window.title;
    }
    return rule;
}

AutoProfileRuleEditor::AutoProfileRuleEditor(
    const session::AutoProfileRule& rule, const TextLookup& text, QWidget* parent)
    : QDialog(parent)
    , match_(new QComboBox(this))
    , pattern_(new QLineEdit(QString::fromStdString(rule.pattern), this))
    , profile_(new QComboBox(this))
    , enabled_(new QCheckBox(text(settings::textkey::AUTO_RULE_ON), this))
    , error_(new QLabel(this))
{
    setObjectName("AutoProfileRuleEditor");
    setWindowTitle(text(settings::textkey::AUTO_RULE_TITLE));
    for (const MatchChoice& choice : kMatchChoices) {
        match_->addItem(text(choice.textKey), int(choice.match));
        if (choice.match == rule.match)
            match_->setCurrentIndex(match_->count() - 1);
    }
    for (int p = 0; p < device::kProfileCount; ++p)
        profile_->addItem(text(settings::kProfileNameKeys[std::size_t(p)]), p);
    profile_->setCurrentIndex(rule.profile);
    enabled_->setChecked(rule.enabled);
    error_->setWordWrap(true);
    error_->setStyleSheet("color: #d04040");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(text(settings::textkey::AUTO_COLUMN_MATCH), match_);
    form->addRow(text(settings::textkey::AUTO_COLUMN_PATTERN), pattern_);
    form->addRow(text(settings::textkey::AUTO_COLUMN_PROFILE), profile_);
    form->addRow(enabled_);
    form->addRow(error_);
    form->addRow(buttons);
    resize(std::max(sizeHint().width(), kWidth), sizeHint().height());
    // The reason a pattern cannot be used shows while it is typed, not only on OK.
    connect(pattern_, &QLineEdit::textEdited, this, &AutoProfileRuleEditor::ShowProblem);
    connect(match_, &QComboBox::currentIndexChanged, this, &AutoProfileRuleEditor::ShowProblem);
}

void AutoProfileRuleEditor::ShowProblem()
{
    std::string error;
    if (!pattern_->text().isEmpty())
        session::CheckPattern(Rule(), &error);
    error_->setText(QString::fromStdString(error));
    // The dialog grows to show a long reason whole.
    if (const int wanted = std::max(sizeHint().height(), heightForWidth(width())); wanted > height())
        resize(width(), wanted);
}

session::AutoProfileRule AutoProfileRuleEditor::Rule() const
{
    session::AutoProfileRule rule;
    rule.match = session::FocusMatch(match_->currentData().toInt());
    rule.pattern = pattern_->text().toStdString();
    rule.profile = profile_->currentData().toInt();
    rule.enabled = enabled_->isChecked();
    return rule;
}

void AutoProfileRuleEditor::accept()
{
    std::string error;
    if (!session::CheckPattern(Rule(), &error)) {
        error_->setText(QString::fromStdString(error));
        return;
    }
    QDialog::accept();
}

} // namespace vexlo::ui
