// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/MacroEditor.h"

#include "profiles/ConfigImage.h"
#include "session/MacroCommit.h"
#include "session/SessionContext.h"
#include "session/TextConversion.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

#include <algorithm>
#include <cwctype>
#include <mutex>

namespace vexlo::session {

namespace {

// Edits a private copy of the image's macros, which reaches the image only through Commit. The
// repeat count and rows of the shown macro live apart from its record, in repeatCount_ and
// actions_: Show takes them out, and SaveShown must put them back before another macro is shown or
// the list is committed. A macro made here carries the new-macro flag until Commit, because its id
// may still be on keys that played a deleted macro. Edits report through Touched, which also marks
// the editor dirty.
char16_t Folded(char16_t c)
{
    return char16_t(std::towlower(std::wint_t(c)));
}

// The list's own prefix search: name begins with prefix, ignoring case.
bool BeginsWith(std::u16string_view name, std::u16string_view prefix)
{
    // The comparison below reads as many characters of name as prefix has, so a longer prefix must
    // be refused first. An empty prefix matches every name.
    if (prefix.size() > name.size())
        return false;
    return std::equal(prefix.begin(), prefix.end(), name.begin(),
        [](char16_t a, char16_t b) { return Folded(a) == Folded(b); });
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    // With equal lengths the prefix test covers the whole name, so "Abc" and "aBC" are the same.
    return a.size() == b.size() && BeginsWith(a, b);
}

std::u16string CutName(std::u16string_view text)
{
    // The limit counts UTF-16 units; a shorter text is returned whole.
    return std::u16string(text.substr(0, std::size_t(macros::kMaxMacroNameChars)));
}

} // namespace

MacroEditor::MacroEditor(SessionContext& context)
    : context_(context)
{
}

void MacroEditor::Touched()
{
    dirty_ = true;
    context_.Changed(SessionChange::Macros | SessionChange::KeyEditor);
}

void MacroEditor::Load(std::optional<int32_t> selectId)
{
    const SessionContext::Batch batch(context_);
    {
        // The block limits the lock to the copy, so it is released before the view is updated.
        profiles::ConfigImage& image = context_.Image();
        std::lock_guard lock(image.CfgLock);
        macros_ = image.macros;
    }
    // A flag left set would make CommitMacroList take a stored macro for a new one and reset the
    // keys that play it.
    for (macros::MacroRecord& macro : macros_)
        macro.newMacroFlag = 0;
    loaded_ = true;
    dirty_ = false;
    // Show leaves the repeat count alone when it selects nothing, so it is reset here.
    repeatCount_ = macros::kMinRepeatCount;
    int position = -1;
    // An id that no macro has falls back to the first macro; without an id nothing is selected.
    if (selectId && !macros_.empty()) {
        position = 0;
        for (std::size_t i = 0; i < macros_.size(); ++i)
            if (macros_[i].id == *selectId) {
                position = int(i);
                break;
            }
    }
    Show(position);
    context_.Changed(SessionChange::Macros);
}

void MacroEditor::Unload()
{
    const SessionContext::Batch batch(context_);
    macros_.clear();
    actions_.Clear();
    selected_ = -1;
    loaded_ = false;
    dirty_ = false;
    context_.Changed(SessionChange::Macros);
}

std::optional<MacroChoice> MacroEditor::Choice() const
{
    if (macros_.empty())
        return std::nullopt;
    // With nothing selected the first macro is offered. The repeat count is the one being edited,
    // not the one in the record.
    const macros::MacroRecord& macro = macros_[std::size_t(std::max(selected_, 0))];
    return MacroChoice { macro.id, uint16_t(repeatCount_) };
}

void MacroEditor::SaveShown()
{
    if (selected_ < 0 || selected_ >= int(macros_.size()))
        return;
    macros::MacroRecord& macro = macros_[std::size_t(selected_)];
    macro.repeatCount = uint8_t(repeatCount_);
    macro.events = actions_.Rows();
}

void MacroEditor::Show(int position)
{
    selected_ = position >= 0 && position < int(macros_.size()) ? position : -1;
    if (selected_ < 0) {
        actions_.Clear();
        return;
    }
    const macros::MacroRecord& macro = macros_[std::size_t(selected_)];
    // A stored count outside the range is brought into it, and the next SaveShown writes the
    // corrected value to the record.
    repeatCount_ = std::clamp<int>(macro.repeatCount, macros::kMinRepeatCount, macros::kMaxRepeatCount);
    actions_.Load(macro.events);
}

void MacroEditor::Select(int position)
{
    const SessionContext::Batch batch(context_);
    if (!loaded_)
        return;
    // Choosing the macro already shown reloads the rows just saved, which only drops the row
    // selection.
    SaveShown();
    Show(position);
    context_.Changed(SessionChange::Macros);
}

bool MacroEditor::NameTaken(std::u16string_view name, int except) const
{
    for (std::size_t i = 0; i < macros_.size(); ++i)
        if (int(i) != except && BeginsWith(macros_[i].name, name))
            return true;
    return false;
}

bool MacroEditor::NameUsed(std::u16string_view name, int except) const
{
    for (std::size_t i = 0; i < macros_.size(); ++i)
        if (int(i) != except && SameName(macros_[i].name, name))
            return true;
    return false;
}

std::u16string MacroEditor::FreeDefaultName()
{
    const std::u16string prefix = Utf8ToUtf16(context_.Texts().GetText(settings::textkey::MACRO_NEW_PREFIX));
    // At most 100 macros can hold a name, so a free one is found within 101 tries of a row.
    for (;;) {
        // The counter goes on from the last call, so the number of a deleted macro is not offered
        // again until Add finds the list empty.
        ++nameCounter_;
        std::u16string name = CutName(prefix + Utf8ToUtf16(std::to_string(nameCounter_)));
        if (!NameTaken(name, -1))
            return name;
    }
}

uint16_t MacroEditor::LowestFreeId() const
{
    // With ids 1, 2 and 4 in use this gives 3. Add refuses a full list and Rename appends only to
    // an empty one, so a free id exists whenever AppendNew asks.
    for (uint16_t id = 1; id <= macros::MAX_MACROS; ++id)
        if (std::none_of(macros_.begin(), macros_.end(), [id](const auto& m) { return m.id == id; }))
            return id;
    return 0;
}

bool MacroEditor::Add()
{
    const SessionContext::Batch batch(context_);
    if (!loaded_)
        return false;
    if (macros_.size() >= std::size_t(macros::MAX_MACROS)) {
        context_.Prompts().ShowMessage(settings::textkey::MACRO_ERR_MAX, std::to_string(macros::MAX_MACROS));
        return false;
    }
    if (macros_.empty())
        nameCounter_ = 0;
    AppendNew(FreeDefaultName());
    return true;
}

void MacroEditor::AppendNew(std::u16string name)
{
    macros::MacroRecord macro;
    macro.name = std::move(name);
    macro.repeatCount = macros::kMinRepeatCount;
    macro.newMacroFlag = 1;
    macro.id = LowestFreeId();
    // The rows of the macro shown so far must be saved before Show replaces them with those of the
    // new one.
    SaveShown();
    macros_.push_back(std::move(macro));
    Show(int(macros_.size()) - 1);
    Touched();
}

void MacroEditor::Rename(std::u16string_view text)
{
    const SessionContext::Batch batch(context_);
    if (!loaded_)
        return;
    std::u16string name = CutName(text);
    // Typing a name while there are no macros creates the first one.
    if (macros_.empty()) {
        AppendNew(name.empty() ? FreeDefaultName() : name);
        return;
    }
    if (selected_ < 0)
        return;
    if (name == macros_[std::size_t(selected_)].name)
        return;
    // A used or empty name is replaced, not refused. The macro's own row is left out, so changing
    // only the case works, and whole names are compared, so "M1" may be typed beside "M12".
    if (name.empty() || NameUsed(name, selected_))
        name = FreeDefaultName();
    macros_[std::size_t(selected_)].name = std::move(name);
    Touched();
}

bool MacroEditor::Assigned(uint16_t id)
{
    profiles::ConfigImage& image = context_.Image();
    // The image's tables are searched, not the editor's copy. The lock ends with this method, so
    // it is not held while Delete asks the user.
    std::lock_guard lock(image.CfgLock);
    for (int table = 0; table < profiles::kKeyTableCount; ++table)
        for (const keys::KeyEntry& entry : image.Table(table))
            if (entry.kind == keys::KIND_MACRO && entry.value == id)
                return true;
    return false;
}

bool MacroEditor::Delete()
{
    const SessionContext::Batch batch(context_);
    if (!loaded_ || selected_ < 0 || selected_ >= int(macros_.size()))
        return false;
    const macros::MacroRecord& macro = macros_[std::size_t(selected_)];
    // No question for a macro made since the last load or commit: keys with its id were set for an
    // earlier macro, and Commit resets them anyway.
    if (macro.newMacroFlag == 0 && Assigned(macro.id)
        && !context_.Prompts().AskYesNo(settings::textkey::MACRO_DELETE_CONFIRM_OF_KEYS))
        return false;
    const int deleted = selected_;
    macros_.erase(macros_.begin() + deleted);
    // The edited rows belonged to the deleted macro, so they are not saved first. The macro before
    // it is shown: after deleting 3 that is 2, after deleting 0 the new first one.
    Show(macros_.empty() ? -1 : std::max(deleted - 1, 0));
    Touched();
    return true;
}

int MacroEditor::SetRepeatText(std::string_view text)
{
    const SessionContext::Batch batch(context_);
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    int value = macros::kMinRepeatCount;
    // The whole text must be digits; "12x" and an empty text give the minimum.
    if (digits > 0 && digits == text.size()) {
        value = 0;
        // Capping at one above the maximum in each step keeps a long row of digits from
        // overflowing.
        for (const char c : text)
            value = std::min(value * 10 + (c - '0'), macros::kMaxRepeatCount + 1);
        value = std::clamp(value, macros::kMinRepeatCount, macros::kMaxRepeatCount);
    }
    repeatCount_ = value;
    Touched();
    return value;
}

void MacroEditor::SelectRow(int row)
{
    const SessionContext::Batch batch(context_);
    if (actions_.Selected() == row)
        return;
    actions_.Select(row);
    context_.Changed(SessionChange::Macros);
}

bool MacroEditor::AddActionRow(int32_t pause, keys::KeyCode code, uint16_t action)
{
    const SessionContext::Batch batch(context_);
    // The new row goes below the selected one and becomes selected itself, so repeated calls add
    // rows in playing order.
    if (selected_ < 0 || actions_.AddRow(pause, code, action, true, true) < 0)
        return false;
    Touched();
    return true;
}

void MacroEditor::DeleteRow()
{
    const SessionContext::Batch batch(context_);
    if (actions_.DeleteSelected())
        Touched();
}

void MacroEditor::ClearRows()
{
    const SessionContext::Batch batch(context_);
    // An empty list is checked first, so the user is not asked for nothing.
    if (actions_.Rows().empty()
        || !context_.Prompts().AskYesNo(settings::textkey::MACRO_ACTION_CLEAR_CONFIRM))
        return;
    actions_.Clear();
    Touched();
}

void MacroEditor::MoveRow(RowMove move)
{
    const SessionContext::Batch batch(context_);
    if (actions_.MoveSelected(move))
        Touched();
}

void MacroEditor::EditPause(int row, std::string_view digits)
{
    const SessionContext::Batch batch(context_);
    const PauseEdit edit = actions_.EditPause(row, digits);
    if (edit == PauseEdit::Unchanged)
        return;
    // The limited pause is stored and reported before the message opens.
    Touched();
    if (edit == PauseEdit::Clamped)
        context_.Prompts().ShowMessage(
            settings::textkey::MACRO_ACTION_ERR_DELAY_MAX, std::to_string(macros::MAX_EVENT_DELAY));
}

void MacroEditor::EditKey(int row, int position)
{
    const SessionContext::Batch batch(context_);
    if (actions_.EditKey(row, position))
        Touched();
}

void MacroEditor::EditAction(int row, uint16_t action)
{
    const SessionContext::Batch batch(context_);
    if (actions_.EditAction(row, action))
        Touched();
}

void MacroEditor::Commit()
{
    const SessionContext::Batch batch(context_);
    if (!loaded_)
        return;
    SaveShown();
    // The image takes a copy; the editor stays open on its own, now without new macros.
    const int changed = CommitMacroList(context_.Image(), macros_);
    // CommitMacroList cleared the flags in its own copy only. If they stayed set here, the next
    // commit would reset keys assigned to these macros in the meantime.
    for (macros::MacroRecord& macro : macros_)
        macro.newMacroFlag = 0;
    if (changed > 0)
        context_.SetPendingChanges(true);
    context_.Changed(SessionChange::Macros);
}

} // namespace vexlo::session
