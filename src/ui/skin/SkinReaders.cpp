#include "ui/skin/SkinReaders.h"

#include "ui/skin/CPngButton.h"

#include <QWidget>

namespace vexlo::ui {

SkinRect PlaceSkinButton(CPngButton& button, const settings::IniFile& skin, std::string_view section,
                         std::string_view key, const StateImages& images) {
    const SkinRect r = ReadSkinRect(skin, section, key);
    button.setUpdatesEnabled(false);
    button.setGeometry(r.ToQRect());
    button.setUpdatesEnabled(true);
    button.SetStateImages(images.normal, images.hover, images.pressed, images.disabled, images.fifth);
    button.SetImageOffset(r.x, r.y);
    if (r.AtMissingPlace())
        button.setEnabled(false);
    return r;
}

SkinRect PlaceSkinControl(QWidget& control, const settings::IniFile& skin, std::string_view section,
                          std::string_view key) {
    const SkinRect r = ReadSkinRect(skin, section, key);
    control.setGeometry(r.ToQRect());
    return r;
}

SkinRect MoveSkinControl(QWidget& control, const settings::IniFile& skin, std::string_view section,
                         std::string_view key) {
    const SkinRect r = ReadSkinRect(skin, section, key);
    control.move(r.x, r.y);
    control.update();
    return r;
}

SkinRect PlaceSkinButtonOffset(CPngButton& button, const settings::IniFile& skin, std::string_view section,
                               std::string_view key, std::string_view section2, std::string_view key2,
                               const QImage& picture) {
    const SkinRect r = PlaceSkinControl(button, skin, section, key);
    const SkinRect offset = ReadSkinRect(skin, section2, key2);
    button.SetStateImages(picture, picture, picture, picture, picture);
    button.SetImageOffset(offset.x, offset.y);
    return r;
}

} // namespace vexlo::ui
