#pragma once
#include <array>
#include <string>
#include <vector>

namespace vexlo::ui {

// The main window's state pictures, in this order.
enum MainPicture { kPicNormal = 0, kPicOver = 1, kPicDown = 2, kPicDisable = 3 };
inline constexpr int kMainPictureCount = 4;
extern const std::array<const char*, kMainPictureCount> kMainPictureFiles;

// One image button of the main window: its control id, its key in section BUTTONINFO of
// the main skin file, and which picture each of its five looks (normal, hover, pressed,
// disabled, fifth) is cut from.
struct MainButtonSpec {
    int controlId;
    std::string key;
    std::array<MainPicture, 5> looks;
    bool textButton = false; // draws a language text in the button style
};

// Every image button the window places with PlaceSkinButton: window buttons, profile and
// report-rate buttons, indicators, the flip buttons, the 105 keys, G1-G9, Fn and D1-D6.
const std::vector<MainButtonSpec>& MainButtons();

// Keys of the main skin file placed with PlaceSkinControl (labels, lists, sliders, colour
// buttons, number boxes, picture controls) and the direction controls moved with
// MoveSkinControl.
const std::vector<std::string>& MainControlKeys();

// BUTTONINFO keys and the BUTTONINFO2 picture offsets of the two flip arrows.
struct ArrowSpec {
    int controlId;
    const char* key;
    const char* upOffsetKey; // with FlipSetting 1
    const char* downOffsetKey; // with FlipSetting 0
};
extern const std::array<ArrowSpec, 2> kFlipArrows;

// Control ids of the window's own buttons.
inline constexpr int IDC_OK = 1;
inline constexpr int IDC_CANCEL = 2;
inline constexpr int IDC_PROFILES = 1005;
inline constexpr int IDC_APPLY = 1006;
inline constexpr int IDC_MACRO = 1007;
inline constexpr int IDC_LINK = 1121;
inline constexpr int IDC_HELP = 1122;
inline constexpr int IDC_MINIMIZE = 1123;
inline constexpr int IDC_CLOSE = 1124;
inline constexpr int IDC_FLIP0 = 1129;
inline constexpr int IDC_FLIP1 = 1130;
inline constexpr int IDC_FLIP2 = 1131;
inline constexpr int IDC_VERSION = 1134;
inline constexpr int IDC_MENU = 1139;
inline constexpr int IDC_SWITCH = 1144;
inline constexpr int IDC_PROFILE1 = 1135;
inline constexpr int IDC_DEFAULT = 1138;
inline constexpr int IDC_REPORT1 = 1147;
inline constexpr int IDC_D1 = 1016;

} // namespace vexlo::ui
