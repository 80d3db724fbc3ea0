// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QDialog>

#include "session/AutoProfileRules.h"
#include "ui/common/TextLookup.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace vexlo::ui {

// Edits one automatic-switching rule: what is matched, the pattern, the profile and whether
// the rule is on, with the texts `text` gives. The reason a typed pattern cannot be used
// shows at once; OK keeps the dialog open while it cannot.
class AutoProfileRuleEditor : public QDialog {
    Q_OBJECT
public:
    AutoProfileRuleEditor(
        const session::AutoProfileRule& rule, const TextLookup& text, QWidget* parent = nullptr);

    session::AutoProfileRule Rule() const;
    QComboBox& MatchBox() { return *match_; }
    QLineEdit& PatternEdit() { return *pattern_; }
    QComboBox& ProfileBox() { return *profile_; }
    QLabel& ErrorLabel() { return *error_; }
    QCheckBox& ActiveBox() { return *enabled_; }

    void accept() override;

private:
    // Shows why the rule as typed cannot be used; nothing while the pattern is empty.
    void ShowProblem();

    QComboBox* match_;
    QLineEdit* pattern_;
    QComboBox* profile_;
    QCheckBox* enabled_;
    QLabel* error_;
};

// The language key of a match kind's name, in the editor's list of kinds and the rules list.
std::string_view MatchTextKey(session::FocusMatch match);

// The rule a picked window suggests: its application id, else its WM_CLASS instance, else
// its executable, else its title as a glob.
session::AutoProfileRule RuleForWindow(const session::FocusedWindow& window, int profile);

} // namespace vexlo::ui
