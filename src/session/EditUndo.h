// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace vexlo::session {

class KeyButtons;
class LightingPanel;
class SessionContext;
struct EditStepName;

// Undo and redo of the staged edits (the context's EditHistory): each takes one step back or
// forward in the image, and PendingChanges follows the history (undoing every step leaves
// what was pending before the first). Refused while the key editor is open or another
// operation runs. Reports EditHistory, ApplyState, KeyButtons and Macros as they change.
class EditUndo {
public:
    EditUndo(SessionContext& context, KeyButtons& keys, LightingPanel& lighting);

    bool CanUndo() const;
    bool CanRedo() const;
    // The texts of the two commands: "Undo: A - assigned (key: B)", "Redo: ..."; "Undo" and
    // "Redo" alone when there is no such step.
    std::string UndoText() const;
    std::string RedoText() const;
    // The name of a step in the window's language: the key's tool tip for an assignment
    // ("A - assigned (key: B)"), "A - cleared", "macro list change", "defaults of profile 2".
    std::string StepText(const EditStepName& step) const;

    // Take the last step back / do the last undone step again. Nothing when refused.
    void Undo();
    void Redo();

private:
    bool Allowed() const;
    void Show(bool macrosChanged);

    SessionContext& context_;
    KeyButtons& keys_;
    LightingPanel& lighting_;
};

} // namespace vexlo::session
