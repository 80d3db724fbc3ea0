// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/MacroActionList.h"

#include "keys/KeyTables.h"
#include "macros/MacroArea.h"

#include <algorithm>

namespace vexlo::session {

// Edits the events of one macro as a list of rows with a selected index, and tells the caller
// through return values whether anything changed. The index is kept at -1 or on an existing row by
// every operation that replaces, adds, removes or moves rows. Moving and deleting take a row's
// pause along, while adding shifts pauses between neighbours unless told otherwise. Cell edits
// check the row and the new value before they store anything.
void MacroActionList::Select(int row)
{
    selected_ = ValidRow(row) ? row : -1;
}

void MacroActionList::Load(std::vector<macros::MacroEvent> events)
{
    rows_ = std::move(events);
    // A list that is too long keeps its first events and loses the rest.
    if (rows_.size() > std::size_t(macros::MAX_MACRO_EVENTS))
        rows_.resize(std::size_t(macros::MAX_MACRO_EVENTS));
    selected_ = -1;
}

int MacroActionList::AddRow(int32_t pause, keys::KeyCode code, uint16_t action, bool afterSelection,
    bool select, bool pausesUnchanged)
{
    if (rows_.size() >= std::size_t(macros::MAX_MACRO_EVENTS))
        return -1;
    macros::MacroEvent event { pause, code, action > macros::kActionRelease ? macros::kActionPress : action };
    const int at = afterSelection && selected_ >= 0 ? selected_ + 1 : int(rows_.size());
    if (!pausesUnchanged) {
        if (at == 0) {
            event.delay = 0;
        } else {
            // The given pause lies before the new event, so it belongs to the row above. Adding
            // with pause 120 after a row with pause 50 leaves that row at 120 and gives the new
            // row 50.
            event.delay = rows_[std::size_t(at - 1)].delay;
            rows_[std::size_t(at - 1)].delay = pause;
        }
    }
    rows_.insert(rows_.begin() + at, event);
    if (select)
        selected_ = at;
    else if (selected_ >= at)
        ++selected_;
    return at;
}

bool MacroActionList::DeleteSelected()
{
    if (!ValidRow(selected_))
        return false;
    rows_.erase(rows_.begin() + selected_);
    // Of five rows, deleting row 2 selects the one that moved up to 2, and deleting row 4 selects
    // row 3.
    selected_ = rows_.empty() ? -1 : std::min(selected_, int(rows_.size()) - 1);
    return true;
}

void MacroActionList::Clear()
{
    rows_.clear();
    selected_ = -1;
}

bool MacroActionList::MoveSelected(RowMove move)
{
    if (!ValidRow(selected_))
        return false;
    const int last = int(rows_.size()) - 1;
    int to = selected_;
    switch (move) {
    case RowMove::Top:
        to = 0;
        break;
    case RowMove::Up:
        to = std::max(selected_ - 1, 0);
        break;
    case RowMove::Down:
        to = std::min(selected_ + 1, last);
        break;
    case RowMove::Bottom:
        to = last;
        break;
    }
    if (to == selected_)
        return false;
    const macros::MacroEvent row = rows_[std::size_t(selected_)];
    rows_.erase(rows_.begin() + selected_);
    // The target index is the final one in both directions, as the row is already out of the list:
    // moving A down in A B C gives B C, then B A C.
    rows_.insert(rows_.begin() + to, row);
    selected_ = to;
    return true;
}

PauseEdit MacroActionList::EditPause(int row, std::string_view digits)
{
    if (!ValidRow(row) || digits.empty())
        return PauseEdit::Unchanged;
    // Read digit by digit, stopping once above the limit: any length of digits is safe.
    int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return PauseEdit::Unchanged;
        // Capping at 40001 rather than 40000 keeps a pause that is too long distinct from one
        // exactly at the limit.
        value = std::min<int64_t>(value * 10 + (c - '0'), int64_t(macros::MAX_EVENT_DELAY) + 1);
    }
    const bool clamped = value > macros::MAX_EVENT_DELAY;
    const int32_t pause = int32_t(std::min<int64_t>(value, macros::MAX_EVENT_DELAY));
    // Integer division drops the remainder: 1234 becomes 123 units and is stored as 1230.
    rows_[std::size_t(row)].delay = pause / macros::kAreaDelayUnitMs * macros::kAreaDelayUnitMs;
    return clamped ? PauseEdit::Clamped : PauseEdit::Stored;
}

bool MacroActionList::EditKey(int row, int position)
{
    if (!ValidRow(row) || position < 0 || position >= keys::kNewKeyCount)
        return false;
    const keys::KeyCode code = keys::KeyCodeAtPosition(uint16_t(position));
    // Code 0 is treated as a position without a key.
    if (code == 0 || code == rows_[std::size_t(row)].keyCode)
        return false;
    rows_[std::size_t(row)].keyCode = code;
    return true;
}

bool MacroActionList::EditAction(int row, uint16_t action)
{
    if (!ValidRow(row) || action > macros::kActionRelease || rows_[std::size_t(row)].action == action)
        return false;
    rows_[std::size_t(row)].action = action;
    return true;
}

} // namespace vexlo::session
