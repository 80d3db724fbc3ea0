// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "macros/MacroRecord.h"
#include "session/KeyEditorEntry.h"
#include "session/MacroActionList.h"

namespace vexlo::session {

class SessionContext;

// The key editor's macro page without widgets: a private copy of the image's macro list
// (EditorMacroList) with the macro shown, its action list and repeat count, and the commit
// of the copy into the image. Nothing touches the image before Commit. Every operation that
// changes what the page shows reports Macros, and KeyEditor when it sets dirty. The window's
// thread only.
class MacroEditor {
public:
    explicit MacroEditor(SessionContext& context);

    // Copies the image's macros under CfgLock (new-macro flags 0) and shows the one with id
    // `selectId` (the first when that id is 0 or missing); with nullopt none is shown. Clears
    // dirty.
    void Load(std::optional<int32_t> selectId);
    // Drops the copy (the editor closed).
    void Unload();

    // The copy in list order. The shown macro's events and repeat count are those of
    // Actions() and RepeatCount() until it is saved (another macro shown, or Commit).
    const std::vector<macros::MacroRecord>& Macros() const { return macros_; }
    // Position of the shown macro; -1 when none.
    int Selected() const { return selected_; }
    const MacroActionList& Actions() const { return actions_; }
    // The repeat count field (1..255).
    int RepeatCount() const { return repeatCount_; }
    // The macro an Apply of a macro assignment stores: the shown one, the first when none is
    // shown, with the repeat count field; nullopt when the list is empty.
    std::optional<MacroChoice> Choice() const;
    bool Dirty() const { return dirty_; }
    void ClearDirty() { dirty_ = false; }

    // Shows the macro at `position` (-1 or outside the list: none) after saving the shown one.
    void Select(int position);
    // Adds a macro with the next free default name, repeat count 1, the lowest free id and no
    // events, and shows it. False after "MACRO_ERR_MAX" when the list holds 100 macros.
    bool Add();
    // The name field was edited: the shown macro takes the text (at most 249 characters), or
    // the next free default name when the text is empty or another macro has that name
    // (ignoring case; "Copy" beside "Copy all" is free). With an empty list a macro named so is added.
    // Nothing happens while none is shown in a list that is not empty.
    void Rename(std::u16string_view text);
    // Deletes the shown macro, after "MACRO_DELETE_CONFIRM_OF_KEYS" (No: nothing happens) when
    // it came from the image and a macro assignment plays it; the macro before it (the first)
    // is shown. Assignments are reset only by Commit. False when nothing was deleted.
    bool Delete();
    // The repeat count field changed: a number 1..255 stays, 0 or less (or not a number)
    // becomes 1, 256 or more 255. Returns the value, which the field shows.
    int SetRepeatText(std::string_view text);

    // Action-list operations on the shown macro; each sets dirty when it changes a row.
    void SelectRow(int row);
    // AddActionRow as recording uses it: after the selected row, selected, dirty. False when
    // no macro is shown or it holds 4000 events (the event is dropped).
    bool AddActionRow(int32_t pause, keys::KeyCode code, uint16_t action);
    void DeleteRow();
    // Asks "MACRO_ACTION_CLEAR_CONFIRM" when there are rows; Yes removes them all.
    void ClearRows();
    void MoveRow(RowMove move);
    // Pause cell: above 40000 ms shows "MACRO_ACTION_ERR_DELAY_MAX" and stores 40000.
    void EditPause(int row, std::string_view digits);
    void EditKey(int row, int position);
    void EditAction(int row, uint16_t action);

    // CommitMacroList: saves the shown macro and makes the copy the image's macro list,
    // resetting assignments of macros that are gone (those changes make the edit pending).
    // Nothing happens when nothing is loaded.
    void Commit();

private:
    void SaveShown();
    void Show(int position);
    // Appends a macro made here (repeat count 1, lowest free id, no events) and shows it.
    void AppendNew(std::u16string name);
    void Touched();
    // A default name is taken when a macro's name begins with it (the list's prefix search);
    // a typed name only when a macro has that whole name. Both ignore case.
    bool NameTaken(std::u16string_view name, int except) const;
    bool NameUsed(std::u16string_view name, int except) const;
    std::u16string FreeDefaultName();
    uint16_t LowestFreeId() const;
    bool Assigned(uint16_t id);

    SessionContext& context_;
    std::vector<macros::MacroRecord> macros_;
    int selected_ = -1;
    MacroActionList actions_;
    int repeatCount_ = macros::kMinRepeatCount;
    bool loaded_ = false;
    bool dirty_ = false;
    // Feeds the default names; counts for as long as the program runs.
    int nameCounter_ = 0;
};

} // namespace vexlo::session
