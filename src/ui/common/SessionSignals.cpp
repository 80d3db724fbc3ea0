// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/common/SessionSignals.h"

namespace vexlo::ui {

// Fans one ChangeSet out into separate Qt signals. Each kind is tested on its own, so a set
// holding Lighting and Macros emits lightingChanged and then macrosChanged, and an empty set emits
// nothing. Slots connected directly finish before the next kind is tested.
void SessionSignals::OnSessionChanged(session::ChangeSet changes)
{
    using session::SessionChange;
    if (changes.Has(SessionChange::Lighting))
        emit lightingChanged();
    if (changes.Has(SessionChange::UserModes))
        emit userModesChanged();
    if (changes.Has(SessionChange::KeyButtons))
        emit keyButtonsChanged();
    if (changes.Has(SessionChange::Profiles))
        emit profilesChanged();
    if (changes.Has(SessionChange::ApplyState))
        emit applyStateChanged();
    if (changes.Has(SessionChange::Macros))
        emit macrosChanged();
    if (changes.Has(SessionChange::KeyEditor))
        emit keyEditorChanged();
    if (changes.Has(SessionChange::EditHistory))
        emit editHistoryChanged();
}

} // namespace vexlo::ui
