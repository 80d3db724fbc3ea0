// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "profiles/ConfigImage.h"
#include "session/EditHistory.h"

namespace vexlo::session {

class SessionContext;

// Records one staged edit as a step of the undo history: made before the edit (it keeps the
// image as it is then), finished after it. Takes CfgLock itself; the window's thread only.
class EditRecording {
public:
    explicit EditRecording(SessionContext& context);
    EditRecording(const EditRecording&) = delete;
    EditRecording& operator=(const EditRecording&) = delete;

    // The edit is done: what it changed becomes one step named `name`. Returns false (no
    // step) when the image did not change; reports EditHistory otherwise.
    bool Finish(const EditStepName& name);

private:
    SessionContext& context_;
    profiles::ConfigImage before_;
    bool pendingBefore_ = false;
};

} // namespace vexlo::session
