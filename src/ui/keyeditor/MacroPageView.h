// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "macros/MacroRecord.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace vexlo::session {
class ConfigSession;
}
namespace vexlo::settings {
class Texts;
}

namespace vexlo::ui {

class ActionCellDelegate;

// The key editor's macro page: shows the session's macro editor and recorder in the page's
// controls (found by control id) and hands the user's edits to them: the macro list and its
// name field, add and delete, the action list with its in-place cell editors and buttons,
// the Record button, the record-pauses check box and the repeat count. The window's thread
// only.
class MacroPageView : public QObject {
    Q_OBJECT
public:
    using FindControl = std::function<QWidget*(int controlId)>;
    using CurrentSession = std::function<session::ConfigSession*()>;

    MacroPageView(FindControl find, const settings::Texts* texts, CurrentSession session, QObject* parent);

    // Sets up the page's controls; once, after the dialog built them.
    void Build();
    // Shows the macro editor and the recorder as they stand; the action list is rebuilt only
    // when its rows changed, so an open cell editor survives other changes.
    void Show();
    // Column titles, button texts and the cell editors' choices in the language of `index`.
    void ApplyTexts(int index);
    // A click on a page control (buttons and the check box); false when the id is not one.
    bool OnButton(int controlId);
    // A macro chosen in the list; false when the id is not the macro list. A name typed
    // before names the macro shown until then.
    bool OnListChosen(int controlId, int index);
    // Hands a name typed into the list's field to the macro editor when the field has not
    // finished editing yet: run before every action that reads the macros or ends the edit,
    // as the image buttons take no focus from the field.
    void CommitTypedName();

private:
    QString Text(std::string_view key, int index) const;
    void ShowRows();
    void ShowMacroList();
    void OnRepeatEdited(const QString& text, bool finished);

    FindControl find_;
    const settings::Texts* texts_;
    CurrentSession session_;
    ActionCellDelegate* delegate_ = nullptr;
    int languageIndex_ = 0;
    // What the action list shows, to rebuild it only on a change.
    std::vector<macros::MacroEvent> shownRows_;
    int shownMacro_ = -2;
    // Text the user typed into the name field and the macro editor has not taken yet.
    std::optional<QString> typedName_;
};

} // namespace vexlo::ui
