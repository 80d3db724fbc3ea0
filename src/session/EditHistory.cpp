// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/EditHistory.h"

#include <utility>

namespace vexlo::session {

void EditHistory::Push(const EditStepName& name, ImageDelta delta, bool pendingBefore)
{
    // With five steps and done_ at 3, steps 3 and 4 are dropped, the new one becomes step 3 and
    // done_ ends at 4.
    steps_.erase(steps_.begin() + std::ptrdiff_t(done_), steps_.end());
    // Also true when every earlier step had been undone, so the pending state is then taken
    // afresh.
    if (steps_.empty())
        pendingAtStart_ = pendingBefore;
    steps_.push_back({ name, std::move(delta) });
    if (steps_.size() > kMaxSteps) {
        // The forgotten step's edit stays in the image, so it stays pending at the start.
        steps_.pop_front();
        pendingAtStart_ = true;
    }
    done_ = steps_.size();
}

const ImageDelta* EditHistory::Undo(profiles::ConfigImage& image)
{
    if (done_ == 0)
        return nullptr;
    // done_ counts the done steps, so the last one is at done_ - 1. The returned pointer refers
    // into steps_ and must not be kept past the next Push or Clear.
    const Step& step = steps_[--done_];
    step.delta.Revert(image);
    return &step.delta;
}

const ImageDelta* EditHistory::Redo(profiles::ConfigImage& image)
{
    if (done_ == steps_.size())
        return nullptr;
    const Step& step = steps_[done_++];
    step.delta.Reapply(image);
    return &step.delta;
}

const EditStepName* EditHistory::UndoStep() const
{
    return done_ == 0 ? nullptr : &steps_[done_ - 1].name;
}

const EditStepName* EditHistory::RedoStep() const
{
    return done_ == steps_.size() ? nullptr : &steps_[done_].name;
}

void EditHistory::Clear()
{
    steps_.clear();
    done_ = 0;
    pendingAtStart_ = false;
}

} // namespace vexlo::session
