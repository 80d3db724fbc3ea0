// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
#include <array>
#include <string_view>
#include <vector>

namespace vexlo::ui {

// Control ids of the key editor (dialog 134).
namespace composite {
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kApply = 1015;
inline constexpr int kSingleKeyPage = 1028;
inline constexpr int kMacroPage = 1029;
inline constexpr int kMediaPage = 1030;
inline constexpr int kFunctionPage = 1031;
inline constexpr int kClear = 1032;
inline constexpr int kPageMask = 1033;
inline constexpr int kMediaList = 1128;
inline constexpr int kFunctionList = 1129;
inline constexpr int kKeyName = 1127;
inline constexpr int kTitle = 1131;
inline constexpr int kOnScreenKeyboard = 1132;
inline constexpr int kKeyboardModeLabel = 1134;
inline constexpr int kMouseModeLabel = 1135;
inline constexpr int kKeyboardMode = 1185;
inline constexpr int kMouseMode = 1186;
inline constexpr int kMouseList = 1187;
inline constexpr int kHeading = 1199;
inline constexpr int kSingleKeyHint = 1201;
inline constexpr int kMediaHint = 1202;
inline constexpr int kFunctionHint = 1203;
inline constexpr int kMacroKeyNote = 1204; // macro-only mode: the chosen macro goes to G9
// The macro page.
inline constexpr int kMacroAdd = 1017;
inline constexpr int kMacroDelete = 1018;
inline constexpr int kActionList = 1019;
inline constexpr int kMacroRecord = 1020;
inline constexpr int kEventDelete = 1021;
inline constexpr int kEventsClear = 1022;
inline constexpr int kEventTop = 1023;
inline constexpr int kEventUp = 1024;
inline constexpr int kEventDown = 1025;
inline constexpr int kEventBottom = 1026;
inline constexpr int kRecordDelay = 1027;
inline constexpr int kRepeatCount = 1125;
inline constexpr int kMacroList = 1126;
inline constexpr int kRepeatCountLabel = 1130;
inline constexpr int kRecordDelayLabel = 1133;
inline constexpr int kMacroNameLabel = 1200;
} // namespace composite

// The key editor's state picture sets: key (the dialog's own buttons), macro (the macro
// page's buttons), macro2 (the buttons greyed out in macro-only mode), media and function
// (the page background of the multimedia and function pages).
enum class PictureSet { Key, Macro, Macro2, Media, Function };
inline constexpr int kPictureSetCount = 5;
// File names of a set's normal, hover, pressed and disabled pictures, under "Skins/".
std::array<const char*, 4> PictureSetFiles(PictureSet set);

// What widget a control of the key editor is.
enum class CompositeKind {
    ImageButton, // cut from a picture set, placed by PlaceSkinButton
    Label, // light grey text on the background
    KeyName, // read-only edit: the name of the captured key
    CheckBox,
    List, // drop-down list
    MacroList, // editable drop-down list
    ActionList, // the macro's events in three columns
    NumberEdit, // digits only
};

// The page a control belongs to; Always: shown on every page; MacroOnly: shown only in
// macro-only mode.
enum class PageOf { Always, SingleKey, Macro, Media, Function, MacroOnly };

// One control of the key editor: its key in section BUTTONINFO of the composite skin file,
// its id, kind and page; image buttons name their picture set; captions and tool tips are
// language keys of section TEXT (empty: none).
struct CompositeControl {
    const char* skinKey;
    int controlId;
    CompositeKind kind;
    PageOf page = PageOf::Always;
    PictureSet set = PictureSet::Key;
    std::string_view textKey {};
    std::string_view toolTipKey {};
};

// Every control of the key editor, in creation (and stacking) order: the page background
// first, so that the controls of each page lie on it.
const std::vector<CompositeControl>& CompositeControls();

} // namespace vexlo::ui
