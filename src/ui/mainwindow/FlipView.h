// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include "ui/mainwindow/MainControls.h"

#include <QImage>
#include <QObject>
#include <array>

class QWidget;

namespace vexlo::settings {
class FrameworkStore;
class IniFile;
} // namespace vexlo::settings

namespace vexlo::ui {

class MainWidgets;

// The flip of the keyboard's top row: the stored FlipSetting (value "Flip" of section
// PROFILES), the two flip buttons that toggle it, the arrows that show it, and which keys
// of the top row (1010-1013 or D1-D6) take clicks. The window's thread only.
class FlipView : public QObject {
    Q_OBJECT
public:
    // store may be null: the setting stays 0 and is not written.
    FlipView(QWidget& window, const settings::IniFile& skin, MainWidgets& widgets,
        const settings::FrameworkStore* store);

    // Reads the setting and places the arrows cut from arrowPicture; ShowSetting then shows
    // it on the flip and top-row buttons.
    void Build(const std::array<QImage, kMainPictureCount>& pictures, const QImage& arrowPicture);
    void ShowSetting();
    // A click on a flip button toggles the setting. Returns false for other controls.
    bool OnCommand(int controlId);
    int Setting() const { return setting_; }

private:
    void PlaceArrows();

    QWidget& window_;
    const settings::IniFile& skin_;
    MainWidgets& widgets_;
    const settings::FrameworkStore* store_;
    std::array<QImage, kMainPictureCount> pictures_;
    int setting_ = 0;
};

} // namespace vexlo::ui
