// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <deque>

#include "keys/KeyEntry.h"
#include "session/ImageDelta.h"

namespace vexlo::session {

// What a staged edit was, for the texts that name it ("Undo: A - assigned (key: B)").
struct EditStepName {
    enum class Kind {
        Assignment, // a key's assignment stored by the key editor (a cleared key is the default entry)
        Macros, // the key editor committed a changed macro list and no assignment
        Defaults, // the profile's assignments were reset to their defaults
    };
    Kind kind = Kind::Assignment;
    int profile = 0;
    keys::KeyIndex key = -1;
    keys::KeyEntry entry;
};

// The undo history of staged edits: a bounded stack of image differences with a position.
// Steps before the position are done (Undo takes the last back), steps after it are undone
// (Redo takes the first again); a new step drops the undone ones. Pure data: no lock, no I/O.
class EditHistory {
public:
    // The oldest step is forgotten (its edit stays in the image) when a new one would exceed it.
    static constexpr std::size_t kMaxSteps = 200;

    // Adds a done step. pendingBefore: whether edits were pending before it, kept for the
    // first step of the history so that undoing every step restores that state.
    void Push(const EditStepName& name, ImageDelta delta, bool pendingBefore);
    // Takes the last done step back in image / does the first undone step again. Return the
    // step's delta, or null (image untouched) when there is none. The caller holds CfgLock.
    const ImageDelta* Undo(profiles::ConfigImage& image);
    const ImageDelta* Redo(profiles::ConfigImage& image);
    // The step Undo / Redo would take, or null.
    const EditStepName* UndoStep() const;
    const EditStepName* RedoStep() const;

    // Whether edits are pending at this position: any done step, or what was pending before
    // the first one.
    bool PendingHere() const { return done_ > 0 || pendingAtStart_; }
    std::size_t DoneSteps() const { return done_; }
    std::size_t Size() const { return steps_.size(); }
    bool Empty() const { return steps_.empty(); }
    void Clear();

private:
    struct Step {
        EditStepName name;
        ImageDelta delta;
    };
    std::deque<Step> steps_;
    std::size_t done_ = 0;
    bool pendingAtStart_ = false;
};

} // namespace vexlo::session
