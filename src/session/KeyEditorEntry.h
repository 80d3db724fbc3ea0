// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The key editor's Apply as pure functions: the entry its pages stand for, and storing that
// entry into the configuration image. No I/O; the caller marks the edit pending.
#include <cstdint>
#include <optional>

#include "keys/KeyEntry.h"

namespace vexlo::profiles {
class ConfigImage;
}

namespace vexlo::session {

// The two modes of the single-key page: a key from the keyboard (1185) or a mouse function
// from the mouse list (1186).
enum class CaptureMode { Keyboard, Mouse };

// The macro a macro assignment plays, and how often.
struct MacroChoice {
    int32_t id = 0; // 1..100
    uint16_t repeatCount = 1; // 1..255

    friend bool operator==(const MacroChoice&, const MacroChoice&) = default;
};

// What the editor's pages hold when Apply runs.
struct EditorChoice {
    keys::KeyIndex entryIndex = 0;
    // 0 single-key page without a key, 2, 4, 7, 8; or 1, 3, 5, 6 kept from loading while
    // nothing else was chosen.
    uint16_t shownKind = keys::KIND_DEFAULT;
    CaptureMode mode = CaptureMode::Keyboard;
    keys::KeyCode capturedCode = 0;
    int mouseIndex = 0; // MouseList index 0..4
    int mediaIndex = 0; // MediaList index 0..17
    int functionIndex = 0; // FunctionList index 0..10
    std::optional<MacroChoice> macro; // none: the macro list is empty

    friend bool operator==(const EditorChoice&, const EditorChoice&) = default;
};

// The entry Apply stores, from all zeros: the macro-key entries 256..273 carry their
// MacroKeyCodes as aux. Kind 2 in keyboard mode stores the captured code, or the default when
// no key was captured or the key was captured on itself; in mouse mode the mouse function.
// Kind 4 stores the macro id and repeat count (the default when the list is empty); 7 and 8
// their list index; 1, 3, 5 and 6 value 0. Out-of-range list indices count as 0.
keys::KeyEntry BuildEditorEntry(const EditorChoice& choice);

// Writes the entry of the choice into table `profile` of the image under its CfgLock and
// returns it. The entry's text slot is freed unless the stored kind is 3 or 6 (the entry kept
// its kind and keeps its text). A profile outside 0..2 or an entry outside the table changes
// nothing and returns nullopt.
std::optional<keys::KeyEntry> StoreEditorEntry(
    profiles::ConfigImage& image, int profile, const EditorChoice& choice);

} // namespace vexlo::session
