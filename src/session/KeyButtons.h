// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <string>

#include "keys/KeyEntry.h"
#include "lighting/KeyboardView.h"
#include "lighting/LightingPreview.h"
#include "session/KeyColourPage.h"
#include "session/SessionView.h"

namespace vexlo::session {

class SessionContext;

// The buttons of the on-screen keyboard as data: colour overlays, the assignment face
// (checked, tool tips) and the base marks per profile. Every change is reported as
// KeyButtons. The window's thread only.
class KeyButtons {
public:
    using Views = std::array<KeyButtonView, lighting::kKeyButtonCount>;

    explicit KeyButtons(SessionContext& context);

    const Views& All() const { return buttons_; }
    // The button of a control id, or null when the control is no key button.
    const KeyButtonView* Button(int controlId) const;

    // Assignment face of a profile's table (checked, tool tips); -1 shows every key as
    // unassigned. Takes CfgLock.
    void RefreshAssignments(int profile);
    // Only the tool tips of the assignment face, the checked states as they are. Takes CfgLock.
    void RefreshToolTips(int profile);
    // The tool tip a key's button shows for entry ("A - assigned (key: B)"); the key's name
    // (KeyNameOfIndex) for an entry no button shows.
    std::string DescribeAssignment(keys::KeyIndex key, const keys::KeyEntry& entry) const;
    // Every button shows its slot's colour of the page.
    void ShowColours(const KeyColourPage& page);
    // Every overlay off and every button unchecked.
    void ClearColours();
    // Button index shows colour (overlay on).
    void ShowColour(std::size_t index, Colour colour);
    // Button index takes colour for its overlay, which stays on or off as it is.
    void Recolour(std::size_t index, Colour colour);
    void SetBaseMark(std::size_t index, int profile, bool marked);
    // Base marks of every profile: a key is marked when its slot holds the base colour.
    void RecomputeBaseMarks(const std::array<KeyColourPage, 3>& table, Colour baseColour);
    // The overlays as the preview animation reads and writes them.
    lighting::KeyOverlays Overlays() const;
    void ShowOverlays(const lighting::KeyOverlays& overlays);

private:
    void RefreshAssignmentFace(int profile, bool marks);
    std::string ToolTip(int buttonIndex, const keys::KeyEntry& entry) const;
    // The button's key as the tool tip names it ("A", "G1").
    std::string ButtonKeyName(int buttonIndex) const;
    // "A, sends B" for assistive tools; "A, factory function" for the default entry.
    std::string AccessibleName(int buttonIndex, const keys::KeyEntry& entry) const;
    std::string MacroName(int32_t macroId) const;
    void Changed();

    SessionContext& context_;
    Views buttons_ {};
};

} // namespace vexlo::session
