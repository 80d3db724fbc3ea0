// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/skin/SkinReaders.h"

#include "ui/skin/CPngButton.h"

#include <QWidget>

namespace vexlo::ui {

// CPngButton::SetImageOffset takes the control's own position and cuts one pixel up and left
// of it, so the cut point of a placement is handed over plus one.
SkinRect PlaceSkinButton(CPngButton& button, const settings::IniFile& skin, std::string_view section,
    std::string_view key, const StateImages& images)
{
    const settings::ButtonPlacement p = settings::ReadButtonPlacement(skin, section, key);
    // Holds back painting while the geometry changes. Updates are on afterwards, whatever they
    // were before the call.
    button.setUpdatesEnabled(false);
    button.setGeometry(ToQRect(p.rect));
    button.setUpdatesEnabled(true);
    button.SetStateImages(images.normal, images.hover, images.pressed, images.disabled, images.fifth);
    // A cut at (40, 12) is passed as (41, 13), and SourceRect takes the one off again.
    button.SetImageOffset(p.cut.x + 1, p.cut.y + 1);
    // Placement can disable a button but does not enable one, so a button disabled earlier stays
    // so until its owner enables it.
    if (p.disabled)
        button.setEnabled(false);
    return p.rect;
}

SkinRect PlaceSkinControl(
    QWidget& control, const settings::IniFile& skin, std::string_view section, std::string_view key)
{
    // The control's enabled state is left alone, whatever values are read.
    const SkinRect r = settings::ReadControlPlacement(skin, section, key);
    control.setGeometry(ToQRect(r));
    return r;
}

SkinPoint MoveSkinControl(
    QWidget& control, const settings::IniFile& skin, std::string_view section, std::string_view key)
{
    const SkinPoint p = settings::ReadControlPosition(skin, section, key);
    control.move(p.x, p.y);
    control.update();
    return p;
}

SkinRect PlaceSkinButtonOffset(CPngButton& button, const settings::IniFile& skin, std::string_view section,
    std::string_view key, std::string_view section2, std::string_view key2, const QImage& picture)
{
    // One placement joins both keys: its rectangle positions the button, its cut selects the part
    // of the picture.
    const settings::ButtonPlacement p
        = settings::ReadButtonOffsetPlacement(skin, section, key, section2, key2);
    button.setGeometry(ToQRect(p.rect));
    // With one picture in all five slots, hovering, pressing or disabling does not change the
    // image. The placement's disabled flag is not used here.
    button.SetStateImages(picture, picture, picture, picture, picture);
    button.SetImageOffset(p.cut.x + 1, p.cut.y + 1);
    return p.rect;
}

} // namespace vexlo::ui
