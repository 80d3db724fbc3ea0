// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/EditRecording.h"

#include <mutex>

#include "session/SessionContext.h"

namespace vexlo::session {

// Copies the whole image and the pending flag when made; Finish compares that copy with the live
// image and pushes what differs, together with the old flag, to the history.
EditRecording::EditRecording(SessionContext& context)
    : context_(context)
    , pendingBefore_(context.PendingChanges())
{
    std::lock_guard lock(context_.Image().CfgLock);
    before_ = context_.Image();
}

bool EditRecording::Finish(const EditStepName& name)
{
    ImageDelta delta;
    {
        std::lock_guard lock(context_.Image().CfgLock);
        delta = ImageDelta::Between(before_, context_.Image());
    }
    if (delta.Empty())
        return false;
    // CfgLock is released by here, so Changed runs without it.
    context_.History().Push(name, std::move(delta), pendingBefore_);
    context_.Changed(SessionChange::EditHistory);
    return true;
}

} // namespace vexlo::session
