// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo::ui {

// The main window's state pictures, in this order.
enum MainPicture { kPicNormal = 0, kPicOver = 1, kPicDown = 2, kPicDisable = 3 };
inline constexpr int kMainPictureCount = 4;
extern const std::array<const char*, kMainPictureCount> kMainPictureFiles;

// What widget a control of the main window is.
enum class ControlKind {
    ImageButton, // cut from the state pictures, placed by its button key (PlaceSkinButton)
    WebButton, // an image button placed as a control; opens one of the seller's pages
    Slider, // image slider 0..5 with a number picture as thumb
    ModeList, // drop-down list
    NameList, // editable drop-down list
    ColourButton,
    NumberBox, // digits only, capped at 255
    Label, // a text or a picture that takes no clicks
    Picture, // a picture that acts on a click, as its control id says
};

// One control of the main window: its key in section BUTTONINFO of the main skin file, its
// control id (0: none) and its kind. Image buttons also name the picture each of their five
// looks (normal, hover, pressed, disabled, fifth) is cut from.
struct MainControl {
    std::string skinKey;
    int controlId = 0;
    ControlKind kind = ControlKind::Label;
    std::array<MainPicture, 5> looks {};
    bool textButton = false; // draws a language text in the button style
    const char* picture = nullptr; // first picture of a Picture or slider thumb
    bool shownAtStart = false; // controls other than image buttons start hidden
    // The direction controls of the other layouts ("2", "3") are the first layout's controls
    // moved: same id, the size of the first layout's key.
    std::string_view directionLayout;
};

// Every control the window builds, in creation order: the image buttons (window buttons,
// profile and report-rate buttons, indicators, the flip buttons, the 105 keys, G1-G9, Fn
// and D1-D6), then the lighting and user-mode controls, labels and web buttons.
const std::vector<MainControl>& MainControls();

// BUTTONINFO keys and the BUTTONINFO2 picture offsets of the two flip arrows.
struct ArrowSpec {
    int controlId;
    const char* key;
    const char* upOffsetKey; // with FlipSetting 1
    const char* downOffsetKey; // with FlipSetting 0
};
extern const std::array<ArrowSpec, 2> kFlipArrows;

// Control ids of the window's own controls.
inline constexpr int IDC_OK = 1;
inline constexpr int IDC_CANCEL = 2;
inline constexpr int IDC_PROFILES = 1005;
inline constexpr int IDC_APPLY = 1006;
inline constexpr int IDC_MACRO = 1007;
inline constexpr int IDC_LINK = 1121;
inline constexpr int IDC_HELP = 1122;
inline constexpr int IDC_MINIMIZE = 1123;
inline constexpr int IDC_CLOSE = 1124;
inline constexpr int IDC_LOCK_CAPS = 1125; // 1125..1128: the four lock indicators
inline constexpr int IDC_FLIP0 = 1129;
inline constexpr int IDC_FLIP1 = 1130;
inline constexpr int IDC_FLIP2 = 1131;
inline constexpr int IDC_VERSION = 1134;
inline constexpr int IDC_MENU = 1139;
inline constexpr int IDC_SWITCH = 1144;
inline constexpr int IDC_PROFILE1 = 1135;
inline constexpr int IDC_DEFAULT = 1138;
inline constexpr int IDC_REPORT1 = 1147;
inline constexpr std::array<int, 4> kReportRateButtons = { IDC_REPORT1, 1168, 1169, 1170 };
inline constexpr int IDC_D1 = 1016; // D1..D6: the top row's other keys
inline constexpr int kDKeyCount = 6;
inline constexpr int IDC_REPORT_LABEL = 1204;
inline constexpr int IDC_RGB_LABEL = 1207;
inline constexpr int IDC_PROGRESS = 1177;
inline constexpr int IDC_NUMBER_R = 1208; // 1208..1210: red, green, blue
inline constexpr int IDC_WEB_FIRST = 1219; // 1219..1221: the seller's pages

} // namespace vexlo::ui
