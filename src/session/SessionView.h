// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lighting/LightingRecord.h"

namespace vexlo::session {

using lighting::Colour;

// Which lighting controls the window shows. With the panel off only the panel switch and
// its label are visible; with it on, what the mode table gives for the selected mode.
struct LightingControlsVisible {
    bool modeList = false;
    bool brightness = false;
    bool speed = false;
    bool direction = false;
    bool colourGroupA = false;
    bool colourGroupB = false;
    bool fourColour = false;
    bool userMode = false;

    bool operator==(const LightingControlsVisible&) const = default;
};

// Everything the lighting panel shows, as data; the window only copies it onto its controls.
struct LightingView {
    LightingControlsVisible visible;
    std::string panelImage = "dengup.bmp"; // "dengdown.bmp" when on

    std::vector<std::string> modeItems; // texts of section "MODE", in status-block order
    int modeSelection = -1; // position in modeItems, -1 none

    int brightnessPosition = 0;
    std::string brightnessThumb = "0.bmp";
    int speedPosition = 0; // 5 - speed
    std::string speedThumb = "6.bmp";

    Colour colour = 0; // both colour buttons
    std::string multicolourImage = "sjsup.bmp"; // both toggles; "sjsdown.bmp" when on

    std::string directionImage255 = "leftup.bmp"; // control 1149
    std::string directionImage0 = "rightup.bmp"; // control 1150
    std::string directionLayoutSuffix; // skin key suffix: "", "2" or "3"

    std::array<std::string, 4> fourColourImages { "hong.bmp", "huang.bmp", "lv.bmp", "lan.bmp" };

    int reportRateButton = 0; // the pressed one of report1..report4 (0..3)
};

// The user-mode controls of the lighting panel, as data.
struct UserModeView {
    std::vector<std::string> userModeNames; // the ten names of the shown profile
    int userModeIndex = 0;
    Colour paintColour = 0;
    Colour baseColour = 0;
    std::string tool0Image = "user1down.bmp";
    std::string tool1Image = "user2up.bmp";
};

// One button of the on-screen keyboard (main keys, G keys, Fn).
struct KeyButtonView {
    int controlId = 0;
    int colourSlot = 0;
    Colour overlayColour = 0;
    int overlayBlend = 50;
    bool overlayOn = false;
    bool checked = false; // the assignment face marks assigned keys
    std::string toolTip;
    std::string accessibleName; // "A, sends B": the key and what it sends now
    std::array<bool, 3> baseMark {}; // per profile: the key follows the base colour
};

// One item of the profile popup menu (command 0 is a separator).
struct ProfileMenuItem {
    int command = 0;
    std::string text;
    bool checked = false;
};

} // namespace vexlo::session
