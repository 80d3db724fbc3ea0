// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "ui/skin/SkinRect.h"

#include <QImage>
#include <string_view>

class QWidget;

namespace vexlo::ui {

class CPngButton;

// The five state pictures handed to PlaceSkinButton.
struct StateImages {
    QImage normal, hover, pressed, disabled, fifth;
};

// Moves the button to (x, y) with size w x h, gives it the five looks cut at (x - 1, y - 1)
// and disables it when x = 1 and y = 1 (what a missing key gives). Returns the value read.
SkinRect PlaceSkinButton(CPngButton& button, const settings::IniFile& skin, std::string_view section,
    std::string_view key, const StateImages& images);
// Moves the control to (x, y) with size w x h; nothing else.
SkinRect PlaceSkinControl(
    QWidget& control, const settings::IniFile& skin, std::string_view section, std::string_view key);
// Moves the control to (x, y), keeping its size, and repaints it. Returns the position read.
SkinPoint MoveSkinControl(
    QWidget& control, const settings::IniFile& skin, std::string_view section, std::string_view key);
// Places the button by the first key like PlaceSkinControl; the second key (its x2, y2)
// is the offset at which the one picture, used for all five looks, is cut.
SkinRect PlaceSkinButtonOffset(CPngButton& button, const settings::IniFile& skin, std::string_view section,
    std::string_view key, std::string_view section2, std::string_view key2, const QImage& picture);

} // namespace vexlo::ui
