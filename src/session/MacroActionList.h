// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "macros/MacroRecord.h"

namespace vexlo::session {

// How an edited pause was taken.
enum class PauseEdit {
    Unchanged, // the field was empty, or no row was given
    Stored, // stored, rounded down to a multiple of 10 ms
    Clamped, // above 40000 ms: 40000 stored (the caller tells the user)
};

// Where the move buttons take the selected row.
enum class RowMove { Top, Up, Down, Bottom };

// The rows of the macro shown on the macro page: one event per row, in playing order, with a
// selected row (-1: none). The pause stored in a row is the one after that row's action. Pure
// state, no I/O; the macro editor reports its changes.
class MacroActionList {
public:
    const std::vector<macros::MacroEvent>& Rows() const { return rows_; }
    int Selected() const { return selected_; }
    // Selects a row; -1 or a row outside the list selects none.
    void Select(int row);

    // Shows a stored macro: its events with their own pauses, nothing selected.
    void Load(std::vector<macros::MacroEvent> events);

    // Inserts one row: after the selected row when afterSelection and a row is selected, else
    // at the end. Unless pausesUnchanged, the row before the new one takes `pause` and the new
    // row takes that row's old pause (a first row gets 0). An action above 1 counts as a press.
    // select: the new row becomes the selected one. Returns the row, or -1 when the list
    // already holds 4000 rows (the event is dropped).
    int AddRow(int32_t pause, keys::KeyCode code, uint16_t action, bool afterSelection, bool select,
        bool pausesUnchanged = false);

    // Removes the selected row with its pause; the row now at its place (or the new last row)
    // is selected. False when none is selected.
    bool DeleteSelected();
    // Removes every row.
    void Clear();
    // Moves the selected row with its pause; it stays selected. False when none is selected or
    // it is already where the move would take it.
    bool MoveSelected(RowMove move);

    // Cell edits of one row; a row outside the list changes nothing. The pause text holds
    // digits only: empty changes nothing; otherwise it is rounded down to 10 ms and at most
    // 40000 ms.
    PauseEdit EditPause(int row, std::string_view digits);
    // The key at `position` of the 106 assignment targets; false for a position outside them
    // or the row's own key.
    bool EditKey(int row, int position);
    // Press (0) or release (1); false when unchanged or not 0 or 1.
    bool EditAction(int row, uint16_t action);

private:
    bool ValidRow(int row) const { return row >= 0 && row < int(rows_.size()); }

    std::vector<macros::MacroEvent> rows_;
    int selected_ = -1;
};

} // namespace vexlo::session
