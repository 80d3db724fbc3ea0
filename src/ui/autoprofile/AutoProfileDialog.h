// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <QDialog>
#include <QPointer>

#include "session/AutoProfileRules.h"
#include "session/AutoProfileSwitch.h"
#include "ui/autoprofile/AutoProfileRuleEditor.h"
#include "ui/common/TextLookup.h"

#include <string_view>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace vexlo::session {
class ConfigSession;
}

namespace vexlo::ui {

class AutoProfileController;
class SessionSignals;

// The rules of automatic profile switching: the list in order (a check box turns a rule on
// or off; rules that cannot be used show why), add, "pick a window" (the next focused
// window fills a new rule), edit, delete, move up and down, all on or off, the fallback,
// where focus changes come from and what the last one did. Every change is stored at once.
// Modeless, so that other windows can be focused while it is open.
class AutoProfileDialog : public QDialog {
    Q_OBJECT
public:
    // `text` gives the dialog's texts in the window's language.
    AutoProfileDialog(AutoProfileController& controller, SessionSignals& changes, TextLookup text,
        QWidget* parent = nullptr);

    // The session whose rules are shown (null: none; the dialog then shows nothing).
    void SetSession(session::ConfigSession* session);
    // Reads the rules and the status anew.
    void Refresh();
    // Sets every text again (the window's language changed).
    void ApplyTexts();

    // Buttons, also for tests: each acts on the selected row.
    void Add();
    void PickWindow();
    void EditSelected();
    void DeleteSelected();
    void MoveSelected(int direction);
    void SetAllEnabled(bool enabled);

    QTreeWidget& RuleList() { return *list_; }
    QComboBox& FallbackBox() { return *fallback_; }
    QCheckBox& SwitchingBox() { return *switching_; }
    QLabel& StatusLabel() { return *status_; }
    QLabel& SourceLabel() { return *source_; }
    // The rule editor while one is open (Add, Edit, a picked window).
    AutoProfileRuleEditor* Editor() const { return editor_; }

    // One line about the last focus change's outcome.
    static QString OutcomeText(const session::AutoSwitchStatus& status, const TextLookup& text);

private:
    void Store(session::AutoProfileRules rules);
    // "The settings could not be saved." with the cause the store gave.
    QString SaveFailedText() const;
    void OpenEditor(const session::AutoProfileRule& rule, int replaceIndex);
    void OnWindowPicked(const session::FocusedWindow& window);
    int SelectedRow() const;
    void Select(int row);

    AutoProfileController& controller_;
    TextLookup text_;
    session::ConfigSession* session_ = nullptr;
    QCheckBox* switching_;
    QTreeWidget* list_;
    QComboBox* fallback_;
    QLabel* source_;
    QLabel* status_;
    QPushButton* pick_;
    QLabel* fallbackLabel_;
    std::vector<std::pair<QPushButton*, std::string_view>> buttonTexts_;
    QPointer<AutoProfileRuleEditor> editor_;
    bool refreshing_ = false;
    bool refreshLater_ = false; // while a list item's own signal is handled
    QString storeError_;
};

} // namespace vexlo::ui
