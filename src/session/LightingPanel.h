// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>

#include "lighting/LightingEdits.h"
#include "lighting/LightingPreview.h"
#include "lighting/LightingRecord.h"
#include "lighting/ModeTable.h"
#include "session/SessionView.h"

namespace vexlo::session {

class KeyButtons;
class SessionContext;
class UserModes;

// The lighting panel: the three lighting records, the shown profile's lighting state, the
// mode list, the preview animation and what the panel shows. Each control's handler writes
// its parameter bytes at once; failed writes are not reported (the next re-read shows the
// keyboard's truth). View changes are reported as Lighting. Blocks for its transfers.
class LightingPanel {
public:
    LightingPanel(SessionContext& context, KeyButtons& keys, UserModes& userModes);

    const LightingView& View() const { return view_; }
    const lighting::LightingState& State() const { return state_; }
    const lighting::ModeTable& ModeTable() const { return modeTable_; }
    const std::array<lighting::LightingRecord, 3>& Records() const { return records_; }
    bool PanelOn() const { return state_.panelOn; }
    // The mode selected in the list (0 when none).
    std::uint8_t SelectedModeCode() const;

    // Re-reads the status block and the three lighting records. Returns 0, or -1 when the
    // status block cannot be read (nothing else changes then). attachPath: the panel flag is
    // taken exactly from wskb.ini and the user-mode names are reloaded.
    int ReadLightingConfiguration(bool attachPath = false);
    // Whether the user's settings have the lighting panel switched on.
    bool PanelOnInSettings() const { return PanelFlagInFile() == 1; }
    // Sets every lighting control of the view from the status block and the lighting state.
    void RefreshLightingControls();

    void OnModeSelected(int position);
    // WM_SLIDER_POSITION from the brightness (1178) or speed (1179) slider.
    void OnSliderPosition(int controlId, int position);
    // Direction images: lighting::kDirectionForward (1149) or kDirectionBackward (1150).
    void OnDirectionClicked(std::uint8_t direction);
    // A colour chosen on either colour button (1152, 1155).
    void OnColourChosen(Colour colour);
    // Either multicolour toggle (1156, 1175).
    void OnMulticolourToggled();
    // Four-colour choice 0..3 (1194..1197).
    void OnFourColourChosen(int choice);
    // Report-rate button k (0..3).
    void OnReportRateButton(int k);
    // The panel switch turned on, once unsaved edits are settled (ConfigSession does that;
    // the preview goes on from the step where switching off left it), or off.
    void SetLightingPanelOn();
    void SetLightingPanelOff();
    // The lighting half of reset to default.
    void WriteDefaultLighting();
    // Timer 1052 (every 50 ms): one preview step on the key buttons while the panel is on.
    void PreviewTick();

private:
    void SendParamWrites(const lighting::LightingWrites& writes);
    void ShowControlsOfMode(std::uint8_t code);
    void HideLightingControls();
    void ShowDirection(std::uint8_t code);
    void ShowSliders();
    void ShowColour();
    void ShowFourColour();
    void WritePanelFlag(bool on) const;
    int PanelFlagInFile() const;
    void Changed();

    SessionContext& context_;
    KeyButtons& keys_;
    UserModes& userModes_;
    std::array<lighting::LightingRecord, 3> records_ {};
    lighting::LightingState state_;
    lighting::ModeTable modeTable_;
    lighting::LightingPreview preview_;
    LightingView view_;
};

} // namespace vexlo::session
