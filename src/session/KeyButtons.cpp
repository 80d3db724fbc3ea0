// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/KeyButtons.h"

#include "keys/KeyName.h"
#include "keys/KeyTables.h"
#include "session/KeyTargets.h"
#include "session/SessionContext.h"
#include "session/TextConversion.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

namespace vexlo::session {

namespace {

// Keeps the view state of the on-screen keys, which has two independent sides: the colour overlays
// and base marks, set from colour pages, and the assignment faces (check mark, tooltip, accessible
// name), read from the configuration image. Callers change a side through the methods here, and
// those changes end in Changed() so that the session hears of them. The faces are built from the
// image under its CfgLock, with the texts in the current language.
constexpr int kOverlayBlend = 50;

} // namespace

KeyButtons::KeyButtons(SessionContext& context)
    : context_(context)
{
    const auto buttons = lighting::KeyButtons();
    // The loop stops at the shorter of the two lists. A button's position here is the index that
    // the other methods take.
    for (std::size_t i = 0; i < buttons_.size() && i < buttons.size(); ++i) {
        buttons_[i].controlId = buttons[i].controlId;
        buttons_[i].colourSlot = buttons[i].slot;
    }
}

void KeyButtons::Changed()
{
    context_.Changed(SessionChange::KeyButtons);
}

const KeyButtonView* KeyButtons::Button(int controlId) const
{
    const int index = lighting::ButtonIndexOfControl(controlId);
    // The pointer leads to the live button, so later changes show through it. An unknown control
    // gives null, which callers must check.
    return index < 0 ? nullptr : &buttons_[std::size_t(index)];
}

void KeyButtons::ShowColours(const KeyColourPage& page)
{
    for (KeyButtonView& button : buttons_) {
        button.overlayColour = SlotColour(page, button.colourSlot);
        button.overlayBlend = kOverlayBlend;
        button.overlayOn = true;
    }
    Changed();
}

void KeyButtons::ClearColours()
{
    for (KeyButtonView& button : buttons_) {
        button.overlayColour = 0;
        button.overlayBlend = kOverlayBlend;
        button.overlayOn = false;
        // Clearing also drops the assignment check mark, which ShowColours does not bring back;
        // that takes RefreshAssignments. The base marks are left alone.
        button.checked = false;
    }
    Changed();
}

void KeyButtons::ShowColour(std::size_t index, Colour colour)
{
    // The index is not checked, here or in Recolour and SetBaseMark; the caller must pass a valid
    // button position.
    KeyButtonView& button = buttons_[index];
    button.overlayColour = colour;
    button.overlayBlend = kOverlayBlend;
    button.overlayOn = true;
    Changed();
}

void KeyButtons::Recolour(std::size_t index, Colour colour)
{
    // Unlike ShowColour this does not switch the overlay on: a hidden overlay takes the new colour
    // and stays hidden.
    buttons_[index].overlayColour = colour;
    buttons_[index].overlayBlend = kOverlayBlend;
    Changed();
}

void KeyButtons::SetBaseMark(std::size_t index, int profile, bool marked)
{
    // The profile must be a real one. A negative "unknown" value would turn into a huge index
    // through the cast.
    buttons_[index].baseMark[std::size_t(profile)] = marked;
    Changed();
}

void KeyButtons::RecomputeBaseMarks(const std::array<KeyColourPage, 3>& table, Colour baseColour)
{
    for (KeyButtonView& button : buttons_)
        for (std::size_t p = 0; p < table.size(); ++p)
            button.baseMark[p] = SlotColour(table[p], button.colourSlot) == baseColour;
    Changed();
}

lighting::KeyOverlays KeyButtons::Overlays() const
{
    lighting::KeyOverlays overlays;
    // Takes a snapshot that ShowOverlays can put back. The blend is not part of it, because
    // ShowOverlays sets the fixed value again.
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        overlays[i] = { buttons_[i].overlayColour, buttons_[i].overlayOn };
    return overlays;
}

void KeyButtons::ShowOverlays(const lighting::KeyOverlays& overlays)
{
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i].overlayColour = overlays[i].colour;
        buttons_[i].overlayOn = overlays[i].on;
        buttons_[i].overlayBlend = kOverlayBlend;
    }
    Changed();
}

std::string KeyButtons::ButtonKeyName(int buttonIndex) const
{
    // Main keys come first and in the order of MainKeyList, so the button index serves for both.
    // The macro keys after them count from one: kFirstMacroKeyButton + 2 becomes "G3".
    if (buttonIndex < lighting::kMainKeyButtons)
        return keys::KeyName(keys::MainKeyList[std::size_t(buttonIndex)].code, context_.Texts());
    return "G" + std::to_string(buttonIndex - lighting::kFirstMacroKeyButton + 1);
}

std::string KeyButtons::MacroName(int32_t macroId) const
{
    // The first record with the id wins, and an id no longer in the list gives an empty name. No
    // lock is taken here; RefreshAssignmentFace already holds CfgLock when it gets this far.
    for (const macros::MacroRecord& macro : context_.Image().macros)
        if (macro.id == macroId)
            return Utf16ToUtf8(macro.name);
    return {};
}

std::string KeyButtons::AccessibleName(int buttonIndex, const keys::KeyEntry& entry) const
{
    namespace key = settings::textkey;
    const settings::Texts& texts = context_.Texts();
    const std::string name = ButtonKeyName(buttonIndex);
    std::string sends;
    switch (entry.kind) {
    case keys::KIND_DEFAULT:
        return settings::FormatWithString(texts.GetText(key::ACCESSIBLE_KEY_FACTORY), name);
    case keys::KIND_KEY:
        sends = keys::KeyName(keys::KeyCode(entry.value), texts);
        break;
    case keys::KIND_MACRO:
        sends
            = settings::FormatWithString(texts.GetText(key::ACCESSIBLE_SENDS_MACRO), MacroName(entry.value));
        break;
    case keys::KIND_MEDIA:
        // An entry can carry a value outside the table. It then leaves the action empty instead of
        // reading past the list.
        if (entry.value >= 0 && entry.value < keys::kMediaCount)
            sends = keys::KeyName(keys::MediaList[std::size_t(entry.value)].code, texts);
        break;
    case keys::KIND_FUNCTION:
        if (entry.value >= 0 && entry.value < keys::kFunctionCount)
            sends = texts.GetText(keys::FunctionList[std::size_t(entry.value)]);
        break;
    case keys::KIND_DISABLED:
        sends = texts.GetText(key::ACCESSIBLE_SENDS_NOTHING);
        break;
    case keys::KIND_PROGRAM:
        sends = texts.GetText(key::ACCESSIBLE_SENDS_PROGRAM);
        break;
    case keys::KIND_STOP_MACRO:
        sends = texts.GetText(key::ACCESSIBLE_SENDS_STOP_MACRO);
        break;
    case keys::KIND_TEXT:
        sends = texts.GetText(key::ACCESSIBLE_SENDS_TEXT);
        break;
    default:
        break;
    }
    // The key's name is filled last: a '%' in it is never read as a conversion.
    const std::string format = texts.GetText(key::ACCESSIBLE_KEY_BUTTON);
    // Looks for the second placeholder. In "%s sends %s" the first is at 0, and the search from 1
    // finds 9. Without any placeholder, npos + 1 wraps to 0 and the search again finds nothing, so
    // both short cases reach the fallback below.
    const std::size_t second = format.find("%s", format.find("%s") + 1);
    if (second == std::string::npos)
        return settings::FormatWithString(format, name);
    // The tail from the second placeholder is filled first. With "A" as the action, "%s sends %s"
    // becomes "%s sends A", and the name then goes into the placeholder that is left.
    return settings::FormatWithString(
        format.substr(0, second) + settings::FormatWithString(format.substr(second), sends), name);
}

std::string KeyButtons::ToolTip(int buttonIndex, const keys::KeyEntry& entry) const
{
    const settings::Texts& texts = context_.Texts();
    std::string tip = ButtonKeyName(buttonIndex);
    if (entry.kind == keys::KIND_DEFAULT)
        return tip;
    tip += texts.GetText(settings::textkey::KEY_PROMPT_SET);
    switch (entry.kind) {
    case keys::KIND_KEY:
        tip += texts.GetText(settings::textkey::KEY_PROMPT_SINGLE);
        tip += keys::KeyName(keys::KeyCode(entry.value), texts);
        // Only the closing bracket is added in code, so a translated prompt has to bring the
        // opening one.
        tip += ")";
        break;
    case keys::KIND_MACRO: {
        tip += texts.GetText(settings::textkey::KEY_PROMPT_MACRO);
        tip += MacroName(entry.value);
        tip += ")";
        break;
    }
    case keys::KIND_MEDIA:
        tip += texts.GetText(settings::textkey::KEY_PROMPT_MEDIA);
        if (entry.value >= 0 && entry.value < keys::kMediaCount)
            tip += keys::KeyName(keys::MediaList[std::size_t(entry.value)].code, texts);
        tip += ")";
        break;
    case keys::KIND_FUNCTION:
        tip += texts.GetText(settings::textkey::KEY_PROMPT_FUNCTION);
        if (entry.value >= 0 && entry.value < keys::kFunctionCount)
            tip += texts.GetText(keys::FunctionList[std::size_t(entry.value)]);
        tip += ")";
        break;
    // Kinds without a detail, such as disabled, program or text, end after the general "set"
    // prompt. AccessibleName tells them apart.
    default:
        break;
    }
    return tip;
}

std::string KeyButtons::DescribeAssignment(keys::KeyIndex key, const keys::KeyEntry& entry) const
{
    // Searches backwards from table index to button. The Fn button is passed over, as in
    // RefreshAssignmentFace. A key that no button shows gets its plain name, without its
    // assignment.
    for (int i = 0; i < lighting::kKeyButtonCount; ++i)
        if (i != lighting::kFnButton && keys::KeyIndexOfControl(buttons_[std::size_t(i)].controlId) == key)
            return ToolTip(i, entry);
    return KeyNameOfIndex(key, context_.Texts());
}

void KeyButtons::RefreshAssignments(int profile)
{
    RefreshAssignmentFace(profile, true);
}

void KeyButtons::RefreshToolTips(int profile)
{
    RefreshAssignmentFace(profile, false);
}

void KeyButtons::RefreshAssignmentFace(int profile, bool marks)
{
    profiles::ConfigImage& image = context_.Image();
    // One lock covers the whole loop, so entries and macro names come from the same state of the
    // image.
    std::lock_guard lock(image.CfgLock);
    const int table = profile < 0 ? 0 : profile;
    for (int i = 0; i < lighting::kKeyButtonCount; ++i) {
        KeyButtonView& button = buttons_[std::size_t(i)];
        const keys::KeyIndex index = keys::KeyIndexOfControl(button.controlId);
        // These buttons have no assignment to show and keep the face they had.
        if (i == lighting::kFnButton || index < 0)
            continue;
        // With no known profile the image is not read at all: the buttons get the face of an empty
        // entry, not that of profile 0.
        const keys::KeyEntry entry = profile < 0 ? keys::KeyEntry {} : image.Entry(table, index);
        // RefreshToolTips passes false, which renews the wording but leaves the check marks as
        // they are.
        if (marks)
            button.checked = entry.kind != keys::KIND_DEFAULT;
        button.toolTip = ToolTip(i, entry);
        button.accessibleName = AccessibleName(i, entry);
    }
    Changed();
}

} // namespace vexlo::session
