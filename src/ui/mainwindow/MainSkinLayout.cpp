/*
 * Describes the main window's skin as data: the four state pictures, the two flip arrows, the
 * image buttons and the skin keys of the other controls. Build joins a fixed table with button
 * runs computed from the key tables, and MainButtons hands out the result. MainControlKeys gives
 * names alone, without ids or kinds. Both lists are made on first use, kept until the program ends
 * and returned by const reference, so callers share one copy and need no set-up call.
 */
#include "ui/mainwindow/MainSkinLayout.h"

#include "keys/KeyTables.h"

#include <cstdio>

namespace vexlo::ui {

// A MainPicture value is the index here, so kPicOver, which is 1, must stay main_over.jpg.
// Reordering the files would swap the looks of the buttons.
const std::array<const char*, kMainPictureCount> kMainPictureFiles
    = { "Skins/main_normal.jpg", "Skins/main_over.jpg", "Skins/main_down.jpg", "Skins/main_disable.jpg" };

// Per arrow: the control id, its own skin key, then the offset key for the flipped-up and the
// flipped-down case, in the field order of ArrowSpec.
const std::array<ArrowSpec, 2> kFlipArrows = { {
    { 1132, "LEFT_ARROW", "UP_ARROW_LEFT1", "DOWN_ARROW_LEFT1" },
    { 1133, "RIGHT_ARROW", "UP_ARROW_RIGHT1", "DOWN_ARROW_RIGHT1" },
} };

namespace {

using L = std::array<MainPicture, 5>;
// Key buttons: disabled shows the normal picture, the fifth (assigned) look main_disable.
constexpr L kKeyLooks { kPicNormal, kPicOver, kPicDown, kPicNormal, kPicDisable };
// The slots are normal, hover, pressed, disabled and fifth. Here the fifth repeats the pressed
// picture, so a button put in that look appears held down.
constexpr L kTextLooks { kPicNormal, kPicOver, kPicDown, kPicDisable, kPicDown };
constexpr L kPlainLooks { kPicNormal, kPicOver, kPicDown, kPicDisable, kPicNormal };
// Only the fifth slot differs from normal, so an indicator changes its picture through that look
// and not through the mouse.
constexpr L kIndicatorLooks { kPicNormal, kPicNormal, kPicNormal, kPicNormal, kPicOver };
constexpr L kStillLooks { kPicNormal, kPicNormal, kPicNormal, kPicNormal, kPicNormal };

// Pads to three uppercase hex digits, so index 5 becomes KEY_005. Seven characters and the closing
// zero fill the buffer exactly, which limits the index to 0 through 0xFFF.
std::string Hex3(int index)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "KEY_%03X", index);
    return buf;
}

// Lists the fixed buttons first and appends the G, D and main keys after them, so the position of
// an entry depends on this order.
std::vector<MainButtonSpec> Build()
{
    // The fourth value is written just for buttons that set it to true; rows without it, such as
    // the report-rate ones, take the type's default.
    std::vector<MainButtonSpec> b = {
        { IDC_LINK, "VORNEX_LINK", kPlainLooks },
        { IDC_PROFILES, "FUNC_PROFILES", kTextLooks, true },
        { IDC_MACRO, "FUNC_MACRO", kTextLooks, true },
        { IDC_OK, "CONTROL_OK", kTextLooks, true },
        { IDC_CANCEL, "CONTROL_CANCEL", kTextLooks, true },
        { IDC_HELP, "CONTROL_HELP", kPlainLooks },
        { IDC_CLOSE, "CONTROL_CLOSE", kPlainLooks },
        { IDC_MINIMIZE, "CONTROL_MINIMIZE", kPlainLooks },
        { IDC_MENU, "CONTROL_MENU", kPlainLooks },
        { IDC_APPLY, "CONTROL2_APPLY", kTextLooks, true },
        { 1125, "LOCK_CAPS", kIndicatorLooks },
        { 1126, "LOCK_NUM", kIndicatorLooks },
        { 1127, "LOCK_SCROLL", kIndicatorLooks },
        { 1128, "LOCK_AB", kIndicatorLooks },
        { IDC_FLIP0, "FLIP_0", kStillLooks },
        { IDC_FLIP1, "FLIP_1", kPlainLooks },
        { IDC_FLIP2, "FLIP_2", kPlainLooks },
        { IDC_VERSION, "VORNEX_VER", kStillLooks },
        { IDC_PROFILE1, "FUNC_PROFILE1", kTextLooks, true },
        { IDC_PROFILE1 + 1, "FUNC_PROFILE2", kTextLooks, true },
        { IDC_PROFILE1 + 2, "FUNC_PROFILE3", kTextLooks, true },
        { IDC_DEFAULT, "FUNC_DEFAULT", kTextLooks, true },
        { IDC_SWITCH, "FUNC_SWITCH", kPlainLooks },
        { IDC_REPORT1, "FUNC_REPORT1", kTextLooks },
        { 1168, "FUNC_REPORT2", kTextLooks },
        { 1169, "FUNC_REPORT3", kTextLooks },
        { 1170, "FUNC_REPORT4", kTextLooks },
        { keys::kFnControlId, "KEY_FN", kKeyLooks },
    };
    for (int j = 0; j < keys::kMacroKeyButtons; ++j)
        b.push_back({ keys::MacroKeyList[size_t(j)], "FUNC_G" + std::to_string(j + 1), kKeyLooks });
    // Ids and skin keys advance together: j = 2 gives id 1018 and FUNC_D3.
    for (int j = 0; j < 6; ++j)
        b.push_back({ IDC_D1 + j, "FUNC_D" + std::to_string(j + 1), kKeyLooks });
    // Takes the id from the table but derives the skin key from the key's code, so the two numbers
    // need not agree.
    for (const keys::MainKey& key : keys::MainKeyList)
        b.push_back({ key.controlId, Hex3(keys::KeyIndexOf(key.code)), kKeyLooks });
    return b;
}

} // namespace

const std::vector<MainButtonSpec>& MainButtons()
{
    static const std::vector<MainButtonSpec> buttons = Build();
    return buttons;
}

const std::vector<std::string>& MainControlKeys()
{
    // The lambda runs once, on the first call, so the computed names can be added before the list
    // becomes const.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k = { "COLOR_R", "COLOR_G", "COLOR_B", "CONTROL_UsbStatic",
            "CONTROL_RGBStatic", "CONTROL_DengStatic", "CONTROL_DengStaPic", "CONTROL_XGcombox",
            "CONTROL_JDTStatic", "CONTROL_LightStatic", "CONTROL_LightSlider", "CONTROL_SpeedStatic",
            "CONTROL_SpeedSlider", "CONTROL_FYYSStatic", "CONTROL_FYYSButton", "CONTROL_FYSJSStaPic",
            "CONTROL_FYSJSStatic", "CONTROL_FYCFStatic", "CONTROL_FYdjcfStatic", "CONTROL_FYggcfStatc",
            "CONTROL_FYdjcfStaPic", "CONTROL_FYggcfStaPic", "CONTROL_HONGPIC", "CONTROL_HUANGPIC",
            "CONTROL_LVPIC", "CONTROL_LANPIC", "CONTROL_HXysStatic", "CONTROL_HXysButton",
            "CONTROL_HXsjsStatic", "CONTROL_HXsjsStaPic", "CONTROL_JTysStatic", "CONTROL_JTysButton",
            "CONTROL_USERysStatic", "CONTROL_USERysButton", "CONTROL_USERjsStatic", "CONTROL_USERjsButton",
            "CONTROL_USERgjStatic", "CONTROL_USERgjStaPic1", "CONTROL_USERgjStaPic2", "CONTROL_Network",
            "CONTROL_Facebook", "CONTROL_twitter", "CONTROL_TSysStatic", "CONTROL_TSysButton",
            "CONTROL_TSsjsStatic", "CONTROL_TSsjsStaPic", "CONTROL_CDysStatic", "CONTROL_CDysButton",
            "CONTROL_CDsjsStatic", "CONTROL_CDsjsStaPic", "CONTROL_umCombo" };
        for (int i = 1; i <= 8; ++i)
            k.push_back("CONTROL_Color" + std::to_string(i));
        // Goes through the layouts outside and the three controls inside, giving nine names: the
        // plain ones first, then those ending in 2, then those ending in 3.
        for (const char* suffix : { "", "2", "3" })
            for (const char* base : { "CONTROL_BLFXStatic", "CONTROL_BLFXLStaPic", "CONTROL_BLFXRStaPic" })
                k.push_back(std::string(base) + suffix);
        return k;
    }();
    return keys;
}

} // namespace vexlo::ui
