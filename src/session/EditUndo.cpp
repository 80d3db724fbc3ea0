// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/EditUndo.h"

#include <mutex>

#include "session/EditHistory.h"
#include "session/KeyButtons.h"
#include "session/KeyTargets.h"
#include "session/LightingPanel.h"
#include "session/SessionContext.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

namespace vexlo::session {

// Moves the context's edit history one step back or forward through its image, then brings the
// pending flag and the key display in line with the place reached. Undo and Redo take the same
// path: check that a step is allowed, open a batch, move the history under CfgLock, and call Show
// once the lock is released. The text methods read the same history without that check, so a label
// can name a step that is refused at the moment.
EditUndo::EditUndo(SessionContext& context, KeyButtons& keys, LightingPanel& lighting)
    : context_(context)
    , keys_(keys)
    , lighting_(lighting)
{
}

bool EditUndo::Allowed() const
{
    return !context_.KeyEditorOpen() && !context_.InOperation();
}

bool EditUndo::CanUndo() const
{
    return Allowed() && context_.History().UndoStep() != nullptr;
}

bool EditUndo::CanRedo() const
{
    return Allowed() && context_.History().RedoStep() != nullptr;
}

std::string EditUndo::StepText(const EditStepName& step) const
{
    const settings::Texts& texts = context_.Texts();
    switch (step.kind) {
    case EditStepName::Kind::Assignment:
        // An assignment equal to the cleared table's entry for its key is named as a clear. The
        // modulo wraps the key index into the table's range.
        if (step.entry == keys::ClearedKeyTable()[std::size_t(step.key) % keys::kKeyTableEntries])
            return settings::FormatWithString(
                texts.GetText(settings::textkey::UNDO_STEP_CLEAR), KeyNameOfIndex(step.key, texts));
        return keys_.DescribeAssignment(step.key, step.entry);
    case EditStepName::Kind::Macros:
        return texts.GetText(settings::textkey::UNDO_STEP_MACROS);
    case EditStepName::Kind::Defaults:
        // Profiles count from 0 in the step and from 1 in the text, so profile 1 reads as profile
        // 2.
        return settings::FormatWithInteger(
            texts.GetText(settings::textkey::UNDO_STEP_DEFAULTS), step.profile + 1);
    }
    return {};
}

std::string EditUndo::UndoText() const
{
    const settings::Texts& texts = context_.Texts();
    if (const EditStepName* step = context_.History().UndoStep())
        return settings::FormatWithString(texts.GetText(settings::textkey::MAIN_UNDO_STEP), StepText(*step));
    return texts.GetText(settings::textkey::MAIN_UNDO);
}

std::string EditUndo::RedoText() const
{
    const settings::Texts& texts = context_.Texts();
    if (const EditStepName* step = context_.History().RedoStep())
        return settings::FormatWithString(texts.GetText(settings::textkey::MAIN_REDO_STEP), StepText(*step));
    return texts.GetText(settings::textkey::MAIN_REDO);
}

void EditUndo::Undo()
{
    if (!CanUndo())
        return;
    // Lives until the method returns, so it also spans the changes that Show reports.
    const SessionContext::Batch batch(context_);
    const ImageDelta* delta = nullptr;
    {
        profiles::ConfigImage& image = context_.Image();
        std::lock_guard lock(image.CfgLock);
        delta = context_.History().Undo(image);
    }
    // A null delta counts as no macro change, and the display is refreshed all the same.
    Show(delta && delta->MacrosChanged());
}

void EditUndo::Redo()
{
    if (!CanRedo())
        return;
    const SessionContext::Batch batch(context_);
    const ImageDelta* delta = nullptr;
    {
        profiles::ConfigImage& image = context_.Image();
        std::lock_guard lock(image.CfgLock);
        delta = context_.History().Redo(image);
    }
    Show(delta && delta->MacrosChanged());
}

void EditUndo::Show(bool macrosChanged)
{
    // Has to come after the history has moved, because the flag is taken from the position it now
    // stands at.
    context_.SetPendingChanges(context_.History().PendingHere());
    // As after the key editor's Apply: the assignment face shows only with the panel off.
    const int profile = context_.ActiveProfile();
    if (lighting_.PanelOn())
        keys_.RefreshToolTips(profile);
    else
        keys_.RefreshAssignments(profile);
    if (macrosChanged)
        context_.Changed(SessionChange::Macros);
    context_.Changed(SessionChange::EditHistory);
}

} // namespace vexlo::session
