// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/keyeditor/CompositeControls.h"

#include "settings/TextKeys.h"

namespace vexlo::ui {

// Holds the fixed data from which the key editor is built: the picture file names of each set and
// the table of controls. CompositeWidgets loads the four files of each set in the order given
// here, then walks the table from top to bottom to create, place and register one widget per row.
// A row's picture set decides which of the loaded images its button gets at first. Nothing here
// keeps state that changes, so both functions may be called again at any time with the same
// result.
std::array<const char*, 4> PictureSetFiles(PictureSet set)
{
    // Without a default branch, a compiler can warn when a new picture set has no case here.
    switch (set) {
    case PictureSet::Key:
        // The fourth name repeats the first because this set brings no disabled picture of its
        // own. A disabled button of the set therefore keeps its normal picture and differs only in
        // its text colour. The media and function sets do the same; the two macro sets have a real
        // fourth picture.
        return { "key_normal.jpg", "key_over.jpg", "key_down.jpg", "key_normal.jpg" };
    case PictureSet::Macro:
        return { "macro_normal.jpg", "macro_over.jpg", "macro_down.jpg", "macro_disable.jpg" };
    case PictureSet::Macro2:
        return { "macro2_normal.jpg", "macro2_over.jpg", "macro2_down.jpg", "macro2_disable.jpg" };
    case PictureSet::Media:
        return { "media_normal.jpg", "media_over.jpg", "media_down.jpg", "media_normal.jpg" };
    case PictureSet::Function:
        return { "function_normal.jpg", "function_over.jpg", "function_down.jpg", "function_normal.jpg" };
    }
    // Only a value outside the enumerators gets here; the result is then four null pointers, not
    // empty strings.
    return {};
}

// Rows are siblings on one dialog, and a widget created later lies above an earlier one, so moving
// a row changes what covers what. Control ids must stay unique, since the widgets are stored in a
// map by id and a second insert would replace the first.
const std::vector<CompositeControl>& CompositeControls()
{
    namespace id = composite;
    namespace text = settings::textkey;
    using K = CompositeKind;
    using P = PageOf;
    using S = PictureSet;
    // Built at the first call and never changed. Trailing fields left out take the defaults of
    // CompositeControl: the CONTROL_MASK row means every page, the key pictures, no caption and no
    // tool tip. A tool tip without a caption needs an empty {} before it, as in the CONTROL_OSK
    // row. No row names Macro2, Media or Function; a button gets those looks only through
    // SkinButton. The two delete buttons, ids 1018 and 1021, share one caption and are told apart
    // by their tool tips.
    static const std::vector<CompositeControl> controls = {
        { "CONTROL_MASK", id::kPageMask, K::ImageButton },
        { "CONTROL_TITLE", id::kTitle, K::ImageButton },
        { "KEY_SETTING", id::kHeading, K::Label, P::Always, S::Key, text::KEY_SETTING_TISHI },
        { "CONTROL_OSK", id::kOnScreenKeyboard, K::ImageButton, P::Always, S::Key, {},
            text::COMPOSITE_PROMPT_OSK },
        { "CONTROL_CLEAR", id::kClear, K::ImageButton, P::Always, S::Key, {}, text::COMPOSITE_PROMPT_CLEAR },
        { "CONTROL_KEY", id::kSingleKeyPage, K::ImageButton, P::Always, S::Key, text::SINGLE_KEY },
        { "CONTROL_MACRO", id::kMacroPage, K::ImageButton, P::Always, S::Key, text::MACRO_SETTING },
        { "CONTROL_MEDIA", id::kMediaPage, K::ImageButton, P::Always, S::Key, text::MULTI_MEDIA },
        { "CONTROL_FUNCTION", id::kFunctionPage, K::ImageButton, P::Always, S::Key, text::FUNCTION_KEY },
        { "CONTROL2_APPLY", id::kApply, K::ImageButton, P::Always, S::Key, text::PROFILE_APPLY },
        { "CONTROL_OK", id::kOk, K::ImageButton, P::Always, S::Key, text::MACRO_OK },
        { "CONTROL_CANCEL", id::kCancel, K::ImageButton, P::Always, S::Key, text::MACRO_CANCLE },

        { "TISHI_SINGLE_STATIC", id::kSingleKeyHint, K::Label, P::SingleKey, S::Key, text::SINGLE_STATIC },
        { "FUNC_KEY_INPUT", id::kKeyName, K::KeyName, P::SingleKey },
        { "FUNC_KEY_RADIO_KB", id::kKeyboardMode, K::CheckBox, P::SingleKey },
        { "FUNC_KEY_RADIO_KB_STATIC", id::kKeyboardModeLabel, K::Label, P::SingleKey, S::Key,
            text::IDS_MACRO_KB_KEY },
        { "FUNC_KEY_RADIO_MOU", id::kMouseMode, K::CheckBox, P::SingleKey },
        { "FUNC_KEY_RADIO_MOU_STATIC", id::kMouseModeLabel, K::Label, P::SingleKey, S::Key,
            text::IDS_MACRO_MOU_KEY },
        { "FUNC_MOUSE_SELECT", id::kMouseList, K::List, P::SingleKey },

        { "MEDIA_SETTING_TISHI", id::kMediaHint, K::Label, P::Media, S::Key, text::MEDIA_EDIT_TISHI },
        { "FUNC_MEDIA_SELECT", id::kMediaList, K::List, P::Media },
        { "FUNCTION_KEY_SETTING_TISHI", id::kFunctionHint, K::Label, P::Function, S::Key,
            text::FUNCTION_TISHI },
        { "FUNC_FUNCTION_SELECT", id::kFunctionList, K::List, P::Function },

        { "FUNC_MACRO_LIST", id::kMacroList, K::MacroList, P::Macro },
        { "MARCO_NAME_SETTING", id::kMacroNameLabel, K::Label, P::Macro, S::Key, text::MACRO_NAME_SETTING },
        { "FUNC_MACRO_ADD", id::kMacroAdd, K::ImageButton, P::Macro, S::Macro, text::MACRO_ADD },
        { "FUNC_MACRO_DELETE", id::kMacroDelete, K::ImageButton, P::Macro, S::Macro, text::A_DELETE,
            text::MACRO_DELETE_MACRO },
        { "FUNC_MACRO_LIST2", id::kActionList, K::ActionList, P::Macro },
        { "FUNC_MACRO_RECORD", id::kMacroRecord, K::ImageButton, P::Macro, S::Macro, text::A_RECORD },
        { "FUNC_MACRO_DELETE2", id::kEventDelete, K::ImageButton, P::Macro, S::Macro, text::A_DELETE,
            text::MACRO_DELETE_ACTION },
        { "FUNC_MACRO_CLEAR", id::kEventsClear, K::ImageButton, P::Macro, S::Macro, text::A_CLEAR },
        { "FUNC_MACRO_UP_TOP", id::kEventTop, K::ImageButton, P::Macro, S::Macro, text::A_TOP },
        { "FUNC_MACRO_UP", id::kEventUp, K::ImageButton, P::Macro, S::Macro, text::A_UP },
        { "FUNC_MACRO_DOWN", id::kEventDown, K::ImageButton, P::Macro, S::Macro, text::A_DOWN },
        { "FUNC_MACRO_DOWN_BOTTOM", id::kEventBottom, K::ImageButton, P::Macro, S::Macro, text::A_BOTTOM },
        { "FUNC_MACRO_RECORD_DELAY", id::kRecordDelay, K::CheckBox, P::Macro },
        { "FUNC_MACRO_RECORD_DELAY2", id::kRecordDelayLabel, K::Label, P::Macro, S::Key, text::RECORD_DELAY },
        { "FUNC_MACRO_CYCLES_PROMPT", id::kRepeatCountLabel, K::Label, P::Macro, S::Key, text::MACRO_CYCLES },
        { "FUNC_MACRO_CYCLES", id::kRepeatCount, K::NumberEdit, P::Macro },
        { "MACRO_KEY_NOTE", id::kMacroKeyNote, K::Label, P::MacroOnly, S::Key, text::MACRO_G9_NOTE },
    };
    // The reference stays valid until the program ends, so callers may keep pointers to rows or to
    // their skin keys.
    return controls;
}

} // namespace vexlo::ui
