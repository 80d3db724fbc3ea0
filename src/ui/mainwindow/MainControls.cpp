// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/mainwindow/MainControls.h"

#include "keys/KeyTables.h"
#include "lighting/ModeTable.h"

#include <cstdio>

namespace vexlo::ui {

// Indexed by MainPicture, so the order must follow that enum: kPicDisable is 3 and picks
// main_disable.jpg.
const std::array<const char*, kMainPictureCount> kMainPictureFiles
    = { "Skins/main_normal.jpg", "Skins/main_over.jpg", "Skins/main_down.jpg", "Skins/main_disable.jpg" };

// Each row needs both offset keys, since the flip setting decides which one applies: with
// FlipSetting 1 the left arrow uses UP_ARROW_LEFT1, with 0 DOWN_ARROW_LEFT1. The ids 1132 and 1133
// lie between IDC_FLIP2 and IDC_VERSION and have no constant, so a new control must not take them.
const std::array<ArrowSpec, 2> kFlipArrows = { {
    { 1132, "LEFT_ARROW", "UP_ARROW_LEFT1", "DOWN_ARROW_LEFT1" },
    { 1133, "RIGHT_ARROW", "UP_ARROW_RIGHT1", "DOWN_ARROW_RIGHT1" },
} };

namespace {

using L = std::array<MainPicture, 5>;
// Key buttons: disabled shows the normal picture, the fifth (assigned) look main_disable.
constexpr L kKeyLooks { kPicNormal, kPicOver, kPicDown, kPicNormal, kPicDisable };
// Buttons with a pressed-like fifth look: it is cut from the same picture as the pressed state.
constexpr L kTextLooks { kPicNormal, kPicOver, kPicDown, kPicDisable, kPicDown };
// The fifth look equals the normal one, so switching to it changes nothing on screen.
constexpr L kPlainLooks { kPicNormal, kPicOver, kPicDown, kPicDisable, kPicNormal };
// Indicators ignore hover, press and disabling; just the fifth look differs, cut from the hover
// picture.
constexpr L kIndicatorLooks { kPicNormal, kPicNormal, kPicNormal, kPicNormal, kPicOver };
// All five looks are the same, so these never change with the button's state.
constexpr L kStillLooks { kPicNormal, kPicNormal, kPicNormal, kPicNormal, kPicNormal };
// Holds the same values as kPlainLooks but is given to web buttons by the last loop of
// AddControls, so the two can be changed apart.
constexpr L kWebLooks { kPicNormal, kPicOver, kPicDown, kPicDisable, kPicNormal };

// Marks controls that no code can address by id. Many entries share it, so it must not be used to
// look one up.
constexpr int kNoId = 0;

// Turns a key index into its skin key, with at least three uppercase hex digits: 26 gives KEY_01A.
// The buffer holds four characters of prefix, three digits and the closing zero, so the index must
// stay within 0 to 0xFFF; snprintf would cut off a longer result.
std::string Hex3(int index)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "KEY_%03X", index);
    return buf;
}

// Fills an image button's entry. The fields it leaves alone keep their defaults, so picture is
// null, shownAtStart false and directionLayout empty.
MainControl Button(int id, std::string key, const L& looks, bool text = false)
{
    MainControl c;
    c.skinKey = std::move(key);
    c.controlId = id;
    c.kind = ControlKind::ImageButton;
    c.looks = looks;
    c.textButton = text;
    return c;
}

// Fills an entry for the other kinds. The looks stay zeroed, which reads as kPicNormal five times,
// until AddControls replaces them for web buttons. The picture is kept as a bare pointer, so pass
// a string literal or other text that outlives the list.
MainControl Control(std::string key, int id, ControlKind kind, const char* picture = nullptr)
{
    MainControl c;
    c.skinKey = std::move(key);
    c.controlId = id;
    c.kind = kind;
    c.picture = picture;
    return c;
}

// Appends the image buttons in creation order: the fixed ones first, then the runs whose ids or
// skin keys are computed.
void AddButtons(std::vector<MainControl>& b)
{
    b.insert(b.end(),
        {
            Button(IDC_LINK, "VORNEX_LINK", kPlainLooks),
            Button(IDC_PROFILES, "FUNC_PROFILES", kTextLooks, true),
            Button(IDC_MACRO, "FUNC_MACRO", kTextLooks, true),
            Button(IDC_OK, "CONTROL_OK", kTextLooks, true),
            Button(IDC_CANCEL, "CONTROL_CANCEL", kTextLooks, true),
            Button(IDC_HELP, "CONTROL_HELP", kPlainLooks),
            Button(IDC_CLOSE, "CONTROL_CLOSE", kPlainLooks),
            Button(IDC_MINIMIZE, "CONTROL_MINIMIZE", kPlainLooks),
            Button(IDC_MENU, "CONTROL_MENU", kPlainLooks),
            Button(IDC_APPLY, "CONTROL2_APPLY", kTextLooks, true),
            Button(IDC_LOCK_CAPS, "LOCK_CAPS", kIndicatorLooks),
            Button(IDC_LOCK_CAPS + 1, "LOCK_NUM", kIndicatorLooks),
            Button(IDC_LOCK_CAPS + 2, "LOCK_SCROLL", kIndicatorLooks),
            Button(IDC_LOCK_CAPS + 3, "LOCK_AB", kIndicatorLooks),
            Button(IDC_FLIP0, "FLIP_0", kStillLooks),
            Button(IDC_FLIP1, "FLIP_1", kPlainLooks),
            Button(IDC_FLIP2, "FLIP_2", kPlainLooks),
            Button(IDC_VERSION, "VORNEX_VER", kStillLooks),
            Button(IDC_PROFILE1, "FUNC_PROFILE1", kTextLooks, true),
            Button(IDC_PROFILE1 + 1, "FUNC_PROFILE2", kTextLooks, true),
            Button(IDC_PROFILE1 + 2, "FUNC_PROFILE3", kTextLooks, true),
            Button(IDC_DEFAULT, "FUNC_DEFAULT", kTextLooks, true),
            Button(IDC_SWITCH, "FUNC_SWITCH", kPlainLooks),
        });
    // The ids are not consecutive, so they come from the array while the key counts from 1: k = 1
    // gives id 1168 and FUNC_REPORT2. These buttons use the text looks but leave textButton false.
    for (std::size_t k = 0; k < kReportRateButtons.size(); ++k)
        b.push_back(Button(kReportRateButtons[k], "FUNC_REPORT" + std::to_string(k + 1), kTextLooks));
    b.push_back(Button(keys::kFnControlId, "KEY_FN", kKeyLooks));
    // MacroKeyList must hold at least kMacroKeyButtons ids. The skin keys count from 1, so j = 0
    // is FUNC_G1.
    for (int j = 0; j < keys::kMacroKeyButtons; ++j)
        b.push_back(Button(keys::MacroKeyList[size_t(j)], "FUNC_G" + std::to_string(j + 1), kKeyLooks));
    for (int j = 0; j < kDKeyCount; ++j)
        b.push_back(Button(IDC_D1 + j, "FUNC_D" + std::to_string(j + 1), kKeyLooks));
    // The skin key comes from the index of the key's code, not from its control id: an index of 26
    // asks for KEY_01A whatever id the button has.
    for (const keys::MainKey& key : keys::MainKeyList)
        b.push_back(Button(key.controlId, Hex3(keys::KeyIndexOf(key.code)), kKeyLooks));
}

// Appends everything that is not a plain image button, then sets looks and start visibility in one
// pass at the end, so a control added here must be pushed before that pass.
void AddControls(std::vector<MainControl>& c)
{
    namespace Id = lighting::LightingControlId;
    namespace User = lighting::UserModeControlId;
    using K = ControlKind;
    // Marks where this function's own entries begin; the image buttons already in the list lie
    // before it and are left as they are.
    const std::size_t first = c.size();
    // Each skin key is a name to be found in the skin file, so its spelling must not be tidied
    // here. Entries without an id are never of kind Picture, even where the key ends in StaPic,
    // because a Picture acts on a click according to its id.
    c.insert(c.end(),
        {
            Control("COLOR_R", IDC_NUMBER_R, K::NumberBox),
            Control("COLOR_G", IDC_NUMBER_R + 1, K::NumberBox),
            Control("COLOR_B", IDC_NUMBER_R + 2, K::NumberBox),
            Control("CONTROL_UsbStatic", IDC_REPORT_LABEL, K::Label),
            Control("CONTROL_RGBStatic", IDC_RGB_LABEL, K::Label),
            Control("CONTROL_DengStatic", Id::PanelLabel, K::Label),
            Control("CONTROL_DengStaPic", Id::PanelSwitch, K::Picture, "dengup.bmp"),
            Control("CONTROL_XGcombox", Id::ModeList, K::ModeList),
            Control("CONTROL_JDTStatic", IDC_PROGRESS, K::Label),
            Control("CONTROL_LightStatic", Id::BrightnessLabel, K::Label),
            Control("CONTROL_LightSlider", Id::BrightnessSlider, K::Slider, "0.bmp"),
            Control("CONTROL_SpeedStatic", Id::SpeedLabel, K::Label),
            Control("CONTROL_SpeedSlider", Id::SpeedSlider, K::Slider, "6.bmp"),
            Control("CONTROL_FYYSStatic", Id::ColourALabel, K::Label),
            Control("CONTROL_FYYSButton", Id::ColourAButton, K::ColourButton),
            Control("CONTROL_FYSJSStaPic", Id::ColourAToggle, K::Picture),
            Control("CONTROL_FYSJSStatic", Id::ColourAToggleLabel, K::Label),
            Control("CONTROL_FYCFStatic", kNoId, K::Label),
            Control("CONTROL_FYdjcfStatic", kNoId, K::Label),
            Control("CONTROL_FYggcfStatc", kNoId, K::Label),
            Control("CONTROL_FYdjcfStaPic", kNoId, K::Label),
            Control("CONTROL_FYggcfStaPic", kNoId, K::Label),
            Control("CONTROL_HONGPIC", Id::ChoiceRed, K::Picture),
            Control("CONTROL_HUANGPIC", Id::ChoiceYellow, K::Picture),
            Control("CONTROL_LVPIC", Id::ChoiceGreen, K::Picture),
            Control("CONTROL_LANPIC", Id::ChoiceBlue, K::Picture),
            Control("CONTROL_HXysStatic", Id::ColourBLabel, K::Label),
            Control("CONTROL_HXysButton", Id::ColourBButton, K::ColourButton),
            Control("CONTROL_HXsjsStatic", Id::ColourBToggleLabel, K::Label),
            Control("CONTROL_HXsjsStaPic", Id::ColourBToggle, K::Picture),
            Control("CONTROL_JTysStatic", kNoId, K::Label),
            Control("CONTROL_JTysButton", kNoId, K::ColourButton),
            Control("CONTROL_USERysStatic", User::PaintLabel, K::Label),
            Control("CONTROL_USERysButton", User::PaintColour, K::ColourButton),
            Control("CONTROL_USERjsStatic", User::BaseLabel, K::Label),
            Control("CONTROL_USERjsButton", User::BaseColour, K::ColourButton),
            Control("CONTROL_USERgjStatic", User::ToolLabel, K::Label),
            Control("CONTROL_USERgjStaPic1", User::PaintTool, K::Picture),
            Control("CONTROL_USERgjStaPic2", User::MarkTool, K::Picture),
            Control("CONTROL_Network", IDC_WEB_FIRST, K::WebButton),
            Control("CONTROL_Facebook", IDC_WEB_FIRST + 1, K::WebButton),
            Control("CONTROL_twitter", IDC_WEB_FIRST + 2, K::WebButton),
            Control("CONTROL_TSysStatic", kNoId, K::Label),
            Control("CONTROL_TSysButton", kNoId, K::ColourButton),
            Control("CONTROL_TSsjsStatic", kNoId, K::Label),
            Control("CONTROL_TSsjsStaPic", kNoId, K::Label),
            Control("CONTROL_CDysStatic", kNoId, K::Label),
            Control("CONTROL_CDysButton", kNoId, K::ColourButton),
            Control("CONTROL_CDsjsStatic", kNoId, K::Label),
            Control("CONTROL_CDsjsStaPic", kNoId, K::Label),
            Control("CONTROL_umCombo", User::ModeList, K::NameList),
        });
    for (int i = 1; i <= 8; ++i)
        c.push_back(Control("CONTROL_Color" + std::to_string(i), kNoId, K::Label));
    // The three layouts repeat the same three ids and differ in the suffix of their skin keys. The
    // empty suffix is the first layout, so layout "2" gives CONTROL_BLFXLStaPic2.
    for (const std::string_view layout : { "", "2", "3" }) {
        const std::string suffix(layout);
        c.push_back(Control("CONTROL_BLFXStatic" + suffix, Id::DirectionLabel, K::Label));
        c.push_back(Control("CONTROL_BLFXLStaPic" + suffix, Id::DirectionForward, K::Picture));
        c.push_back(Control("CONTROL_BLFXRStaPic" + suffix, Id::DirectionBackward, K::Picture));
        // Tags the three entries just pushed; the 3 must match the number of pushes above. It
        // stores the view of the literal, not of suffix, which dies at the end of this round and
        // would leave the view dangling.
        for (std::size_t i = c.size() - 3; i < c.size(); ++i)
            c[i].directionLayout = layout;
    }
    // Control gives web buttons five normal looks, so their real ones are set here.
    for (std::size_t i = first; i < c.size(); ++i) {
        if (c[i].kind == K::WebButton)
            c[i].looks = kWebLooks;
        // The lighting panel starts off: only its switch and label show, with the report-rate
        // label and the web buttons.
        c[i].shownAtStart = c[i].kind == K::WebButton || c[i].controlId == Id::PanelSwitch
            || c[i].controlId == Id::PanelLabel || c[i].controlId == IDC_REPORT_LABEL;
    }
}

// The order of the two calls is the creation order that the window gets: image buttons first, then
// the rest.
std::vector<MainControl> Build()
{
    std::vector<MainControl> controls;
    AddButtons(controls);
    AddControls(controls);
    return controls;
}

} // namespace

const std::vector<MainControl>& MainControls()
{
    // Built on the first call and kept until the program ends, so references and pointers into the
    // list stay valid. The language makes this first build happen once even if threads race for
    // it.
    static const std::vector<MainControl> controls = Build();
    return controls;
}

} // namespace vexlo::ui
