// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/MacroCommit.h"

#include "profiles/ConfigImage.h"

#include <array>
#include <mutex>

namespace vexlo::session {

// Fits the key assignments to a new macro list and then moves that list into the image. The list
// is first turned into a lookup by id, against which each macro entry of the key tables is
// checked. CfgLock is held from the first table to the replacement of the list, so other holders
// of the lock never see one without the other.
int CommitMacroList(profiles::ConfigImage& image, std::vector<macros::MacroRecord> macros)
{
    // By id 0..100: 1 for a macro the image keeps, 2 for one made in the editor.
    enum : uint8_t { kNone, kKept, kNew };
    std::array<uint8_t, macros::MAX_MACROS + 1> ids {};
    // Ids beyond the array are skipped, and with duplicate ids the first macro decides.
    for (const macros::MacroRecord& macro : macros)
        if (macro.id < ids.size() && ids[macro.id] == kNone)
            ids[macro.id] = macro.newMacroFlag != 0 ? kNew : kKept;
    int changed = 0;
    std::lock_guard lock(image.CfgLock);
    for (int table = 0; table < profiles::kKeyTableCount; ++table) {
        keys::KeyTable entries = image.Table(table);
        bool tableChanged = false;
        for (keys::KeyEntry& entry : entries) {
            if (entry.kind != keys::KIND_MACRO)
                continue;
            if (entry.value == 0) {
                if (macros.empty())
                    continue;
                entry.value = macros.front().id;
            } else if (entry.value < 0 || entry.value > macros::MAX_MACROS
                || ids[std::size_t(entry.value)] != kKept) {
                // Only the kind changes; the old id stays in value.
                entry.kind = keys::KIND_DEFAULT;
            } else {
                continue;
            }
            tableChanged = true;
            ++changed;
        }
        if (tableChanged)
            image.SetTable(table, entries);
    }
    for (macros::MacroRecord& macro : macros)
        macro.newMacroFlag = 0;
    image.macros = std::move(macros);
    return changed;
}

} // namespace vexlo::session
