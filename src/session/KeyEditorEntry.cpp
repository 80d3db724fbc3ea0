// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/KeyEditorEntry.h"

#include "device/Commands.h"
#include "keys/KeyTables.h"
#include "profiles/ConfigImage.h"

#include <mutex>

namespace vexlo::session {

namespace {

// Turns the editor's choice into a key entry and writes it into a profile's table.
// BuildEditorEntry works from the choice alone and needs no lock; StoreEditorEntry checks the
// range, builds the entry and then changes the image under CfgLock. List indices outside their
// list count as 0.
int InRange(int index, int count)
{
    return index >= 0 && index < count ? index : 0;
}

// Position of the entry among the macro keys, used to look up its code: entry 258 is position 2.
// Other keys get 0.
uint16_t MacroKeyAux(keys::KeyIndex index)
{
    const int key = index - keys::kFirstMacroKeyIndex;
    return key >= 0 && key < keys::kMacroKeyCount ? keys::MacroKeyCodes[std::size_t(key)] : 0;
}

} // namespace

keys::KeyEntry BuildEditorEntry(const EditorChoice& choice)
{
    keys::KeyEntry entry;
    entry.kind = choice.shownKind;
    entry.aux = MacroKeyAux(choice.entryIndex);
    switch (choice.shownKind) {
    case keys::KIND_KEY:
        if (choice.mode == CaptureMode::Mouse) {
            entry.value = keys::MouseList[std::size_t(InRange(choice.mouseIndex, keys::kMouseCount))].code;
            break;
        }
        // A captured code of 0 or the key's own code falls back to the default; assigning the
        // whole entry also drops the value just set, while aux stays.
        entry.value = choice.capturedCode;
        // A key assigned to itself keeps its own function: that is the default.
        if (choice.capturedCode == 0 || keys::KeyIndexOf(choice.capturedCode) == choice.entryIndex)
            entry = { keys::KIND_DEFAULT, entry.aux };
        break;
    case keys::KIND_MACRO:
        if (!choice.macro) {
            entry.kind = keys::KIND_DEFAULT;
            break;
        }
        entry.value = choice.macro->id;
        // The repeat count replaces the macro key's code in aux: macro 7 played 3 times gives
        // value 7 and aux 3.
        entry.aux = choice.macro->repeatCount;
        break;
    case keys::KIND_MEDIA:
        entry.value = InRange(choice.mediaIndex, keys::kMediaCount);
        break;
    case keys::KIND_FUNCTION:
        entry.value = InRange(choice.functionIndex, keys::kFunctionCount);
        break;
    default:
        break;
    }
    return entry;
}

std::optional<keys::KeyEntry> StoreEditorEntry(
    profiles::ConfigImage& image, int profile, const EditorChoice& choice)
{
    if (profile < 0 || profile >= device::kProfileCount || choice.entryIndex < 0
        || choice.entryIndex >= profiles::kEntriesPerTable)
        return std::nullopt;
    const keys::KeyEntry entry = BuildEditorEntry(choice);
    // One lock spans both changes, so no other holder of CfgLock sees the text slot freed with the
    // old entry still in place.
    std::lock_guard lock(image.CfgLock);
    if (entry.kind != keys::KIND_PROGRAM && entry.kind != keys::KIND_TEXT)
        image.ClearKeyPath(profiles::GlobalEntryNumber(profile, choice.entryIndex));
    image.SetEntry(profile, choice.entryIndex, entry);
    return entry;
}

} // namespace vexlo::session
