/*
 * Handles the key buttons: their tooltips and assignment marks, clicks on them, and the painting
 * of single keys in the user lighting mode. A painted colour lives in four places, namely the
 * button overlay, keyColourTable_, the keyboard and the colour file of the shown profile, and the
 * methods here keep them in step. Loading runs from the file into the table and then, on request,
 * to the keyboard; the buttons are repainted from the table as a separate step. Colours are
 * addressed by slot, not by button, since several buttons can share one slot.
 */
#include "session/ConfigSession.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "keys/KeyName.h"
#include "keys/KeyTables.h"
#include "lighting/UserColourFile.h"
#include "session/TextConversion.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

#include <algorithm>
#include <vector>

namespace vexlo::session {

namespace {

constexpr int kOverlayBlend = 50;
// Three bytes per key. Eight chunks of 18 keys cover 144 keys, or 432 bytes, which the colour page
// must at least hold.
constexpr std::size_t kColourChunkBytes = 54; // 18 keys
constexpr int kColourChunkKeys = 18;
constexpr int kColourChunks = 8;
constexpr int kDOneFirst = 1016; // D1..D6: in no key list, no colour slot of their own
constexpr int kDSixLast = 1021;

bool IsMacroKeyControl(int controlId)
{
    return std::find(keys::MacroKeyList.begin(), keys::MacroKeyList.end(), controlId)
        != keys::MacroKeyList.end();
}

} // namespace

// Slots are stored one after another as red, green, blue, so at three bytes per key slot 10 takes
// bytes 30 to 32. Neither the profile nor the slot is range-checked, so callers must pass valid
// ones.
Colour ConfigSession::SlotColour(int profile, int slot) const
{
    const KeyColourPage& page = keyColourTable_[std::size_t(profile)];
    const std::size_t at = std::size_t(slot) * device::kKeyColourBytesPerKey;
    return lighting::MakeColour(page[at], page[at + 1], page[at + 2]);
}

void ConfigSession::SetSlotColour(int profile, int slot, Colour colour)
{
    KeyColourPage& page = keyColourTable_[std::size_t(profile)];
    const std::size_t at = std::size_t(slot) * device::kKeyColourBytesPerKey;
    page[at] = lighting::RedOf(colour);
    page[at + 1] = lighting::GreenOf(colour);
    page[at + 2] = lighting::BlueOf(colour);
}

// Affects the view only and sends nothing. Call it after the table has changed, or the buttons go
// on showing the old colours.
void ConfigSession::PaintKeysFromTable()
{
    for (KeyButtonView& button : keyButtons_) {
        button.overlayColour = SlotColour(shownProfile_, button.colourSlot);
        button.overlayBlend = kOverlayBlend;
        button.overlayOn = true;
    }
}

// The table keeps its colours, so PaintKeysFromTable can bring them back. The checked marks for
// assigned keys go too and return only with RefreshKeyButtons.
void ConfigSession::ClearKeyColours()
{
    for (KeyButtonView& button : keyButtons_) {
        button.overlayColour = 0;
        button.overlayBlend = kOverlayBlend;
        button.overlayOn = false;
        button.checked = false;
    }
}

// Marks are derived by comparing colours, so a key painted by hand in exactly the base colour
// counts as marked too.
void ConfigSession::RecomputeBaseMarks()
{
    for (KeyButtonView& button : keyButtons_)
        for (int p = 0; p < device::kProfileCount; ++p)
            button.baseMark[std::size_t(p)] = SlotColour(p, button.colourSlot) == baseColour_;
}

// Reads config_.macros, so the caller should hold CfgLock, as RefreshKeyButtons does. A key with
// its default assignment gets its bare name.
std::string ConfigSession::KeyToolTip(int buttonIndex, const keys::KeyEntry& entry) const
{
    std::string tip;
    if (buttonIndex < lighting::kMainKeyButtons)
        tip = keys::KeyName(keys::MainKeyList[std::size_t(buttonIndex)].code, texts_);
    else
        tip = "G" + std::to_string(buttonIndex - lighting::kFirstMacroKeyButton + 1);
    if (entry.kind == keys::KIND_DEFAULT)
        return tip;
    tip += texts_.GetText(settings::textkey::KEY_PROMPT_SET);
    switch (entry.kind) {
    case keys::KIND_KEY:
        tip += texts_.GetText(settings::textkey::KEY_PROMPT_SINGLE);
        tip += keys::KeyName(keys::KeyCode(entry.value), texts_);
        tip += ")";
        break;
    case keys::KIND_MACRO: {
        tip += texts_.GetText(settings::textkey::KEY_PROMPT_MACRO);
        // The entry holds a macro id, not a position in the list. When no macro has that id, the
        // name is left blank.
        for (const macros::MacroRecord& macro : config_.macros) {
            if (macro.id == entry.value) {
                tip += Utf16ToUtf8(macro.name);
                break;
            }
        }
        tip += ")";
        break;
    }
    case keys::KIND_MEDIA:
        tip += texts_.GetText(settings::textkey::KEY_PROMPT_MEDIA);
        // A value outside the list leaves the name blank instead of reading past the end of the
        // list. Functions are treated the same way below.
        if (entry.value >= 0 && entry.value < keys::kMediaCount)
            tip += keys::KeyName(keys::MediaList[std::size_t(entry.value)].code, texts_);
        tip += ")";
        break;
    case keys::KIND_FUNCTION:
        tip += texts_.GetText(settings::textkey::KEY_PROMPT_FUNCTION);
        if (entry.value >= 0 && entry.value < keys::kFunctionCount)
            tip += texts_.GetText(keys::FunctionList[std::size_t(entry.value)]);
        tip += ")";
        break;
    // Other kinds, such as programs and texts, get only the general KEY_PROMPT_SET text.
    default:
        break;
    }
    return tip;
}

// A negative profile, as ActiveProfile gives when there is no keyboard, shows each key as
// unassigned. Callers here may already hold CfgLock, which is then taken a second time.
void ConfigSession::RefreshKeyButtons(int profile)
{
    std::lock_guard lock(config_.CfgLock);
    const int table = profile < 0 ? 0 : profile;
    for (int i = 0; i < lighting::kKeyButtonCount; ++i) {
        KeyButtonView& button = keyButtons_[std::size_t(i)];
        const keys::KeyIndex index = keys::KeyIndexOfControl(button.controlId);
        // The Fn button and buttons without a table entry keep whatever mark and tooltip they
        // have.
        if (i == lighting::kFnButton || index < 0)
            continue;
        const keys::KeyEntry entry = profile < 0 ? keys::KeyEntry {} : config_.Entry(table, index);
        button.checked = entry.kind != keys::KIND_DEFAULT;
        button.toolTip = KeyToolTip(i, entry);
    }
}

// The order of the tests decides the outcome. Macro keys come first and so open the editor even
// while the lighting panel is on; Fn can be painted but never opens the editor; the remaining keys
// do one or the other depending on the panel.
KeyClickResult ConfigSession::OnKeyButtonClicked(int controlId)
{
    if (IsMacroKeyControl(controlId))
        return KeyClickResult::OpenEditor;
    const int index = lighting::ButtonIndexOfControl(controlId);
    if (controlId == keys::kFnControlId)
        return lightingState_.panelOn && PaintKey(controlId) ? KeyClickResult::Painted : KeyClickResult::None;
    if (controlId >= kDOneFirst && controlId <= kDSixLast) {
        // D1-D6 have no colour slot and no assignment entry.
        return KeyClickResult::None;
    }
    if (index < 0)
        return KeyClickResult::None;
    if (lightingState_.panelOn)
        return PaintKey(controlId) ? KeyClickResult::Painted : KeyClickResult::None;
    return KeyClickResult::OpenEditor;
}

// Works only while the user mode is the one selected in the mode list, and returns false with
// nothing changed otherwise.
bool ConfigSession::PaintKey(int controlId)
{
    if (SelectedModeCode() != lighting::kUserMode)
        return false;
    const int index = lighting::ButtonIndexOfControl(controlId);
    if (index < 0)
        return false;
    KeyButtonView& button = keyButtons_[std::size_t(index)];
    const int slot = button.colourSlot;
    // Tool 1 paints with the base colour and marks the key, so it follows later changes of that
    // colour. Tool 0 uses the paint colour and removes the mark.
    const bool mark = paintTool_ == 1;
    const Colour colour = mark ? baseColour_ : paintColour_;
    button.baseMark[std::size_t(shownProfile_)] = mark;
    button.overlayColour = colour;
    button.overlayBlend = kOverlayBlend;
    button.overlayOn = true;

    const std::array<std::uint8_t, 3> rgb { lighting::RedOf(colour), lighting::GreenOf(colour),
        lighting::BlueOf(colour) };
    // Only this key's three bytes are sent, starting at its slot; the rest of the page stays as it
    // is on the keyboard.
    device::CmdBegin(link_);
    device::CmdWriteKeyColours(link_, shownProfile_, slot, rgb);
    device::CmdEnd(link_);
    // Without this, the next repaint or full page write would bring back the key's old colour.
    SetSlotColour(shownProfile_, slot, colour);
    SaveKeyColour(slot, colour, mark);
    return true;
}

// --- User modes --------------------------------------------------------------------------------

std::filesystem::path ConfigSession::ColourFileOf(int profile) const
{
    return userData_.ColourFile(profile);
}

// Opens its own transaction, so it must not be called between another CmdBegin and CmdEnd. Chunk
// 2, for example, starts at byte 108 and is sent as key 36; the last one, chunk 7, starts at byte
// 378 and key 126.
void ConfigSession::WriteKeyColourPage(int profile)
{
    const KeyColourPage& page = keyColourTable_[std::size_t(profile)];
    device::CmdBegin(link_);
    for (int k = 0; k < kColourChunks; ++k) {
        const std::span<const std::uint8_t> chunk(
            page.data() + std::size_t(k) * kColourChunkBytes, kColourChunkBytes);
        device::CmdWriteKeyColours(link_, profile, k * kColourChunkKeys, chunk);
    }
    device::CmdEnd(link_);
}

void ConfigSession::LoadUserModeOf(int profile, bool write)
{
    const lighting::UserColourFile file(ColourFileOf(profile));
    const int modeIndex = file.ReadModeIndex();
    const lighting::UserColourFile::Mode mode = file.ReadMode(modeIndex);
    // The tool and the two colours exist once, for the shown profile. Loading another profile
    // fills its page and marks but must leave these alone.
    if (profile == shownProfile_) {
        userModeIndex_ = modeIndex;
        paintTool_ = mode.tool;
        baseColour_ = mode.baseColour;
        paintColour_ = mode.paintColour;
    }
    for (int i = 0; i < lighting::UserColourFile::kModeKeys; ++i) {
        KeyButtonView& button = keyButtons_[std::size_t(i)];
        const lighting::UserColourFile::KeyColour& key = mode.keys[std::size_t(i)];
        // The slot comes from the file entry, while the mark goes to the button with the same
        // position as the entry.
        SetSlotColour(profile, key.slot, key.colour);
        button.baseMark[std::size_t(profile)] = key.marked;
    }
    if (write)
        WriteKeyColourPage(profile);
}

void ConfigSession::LoadUserMode(bool write)
{
    LoadUserModeOf(shownProfile_, write);
}

void ConfigSession::ReloadUserModeNames()
{
    const auto names = lighting::UserColourFile(ColourFileOf(shownProfile_)).ReadModeNames();
    view_.userModeNames.assign(names.begin(), names.end());
}

// Besides filling the list this writes the colour page to the keyboard, so the caller must have no
// transaction open.
void ConfigSession::FillUserModeList()
{
    ReloadUserModeNames();
    LoadUserMode(true);
}

// Copies the state to the view without saving it. Exactly one of the two tool buttons is drawn
// pressed.
void ConfigSession::RefreshUserControls()
{
    view_.userModeIndex = userModeIndex_;
    view_.baseColour = baseColour_;
    view_.paintColour = paintColour_;
    view_.tool0Image = paintTool_ == 0 ? "user1down.bmp" : "user1up.bmp";
    view_.tool1Image = paintTool_ == 0 ? "user2up.bmp" : "user2down.bmp";
}

void ConfigSession::SaveUserModeSettings()
{
    lighting::UserColourFile(ColourFileOf(shownProfile_))
        .SaveUserModeSettings(userModeIndex_, paintTool_, baseColour_, paintColour_);
}

void ConfigSession::SaveKeyColour(int slot, Colour colour, bool mark)
{
    lighting::UserColourFile(ColourFileOf(shownProfile_)).WriteKey(userModeIndex_, slot, colour, mark);
}

// Replaces the file only. The table, the keyboard and the view follow once the file is loaded
// again, for example by FillUserModeList.
void ConfigSession::ResetUserColourFile()
{
    lighting::UserColourFile(ColourFileOf(shownProfile_)).ResetFromTemplate(paths_);
}

void ConfigSession::OnUserModeSelected(int index)
{
    if (index < 0 || index >= kUserModeCount)
        return;
    userModeIndex_ = index;
    // Must come before LoadUserMode, which reads the mode index back from the file and would
    // otherwise return to the previous mode.
    lighting::UserColourFile(ColourFileOf(shownProfile_)).WriteModeIndex(index);
    LoadUserMode(true);
    RefreshUserControls();
    PaintKeysFromTable();
}

void ConfigSession::OnUserModeRenamed(const std::string& name)
{
    // The index is checked against the names now in the view, so nothing can be renamed before the
    // list has been filled.
    if (userModeIndex_ < 0 || userModeIndex_ >= int(view_.userModeNames.size()))
        return;
    // The list changes only once the file holds the name, and then shows what the file holds.
    if (name.find_first_of("\r\n") != std::string::npos) {
        prompts_.ShowMessage(settings::textkey::USER_MODE_NAME_REFUSED);
        return;
    }
    const lighting::UserColourFile file(ColourFileOf(shownProfile_));
    if (!file.WriteModeName(userModeIndex_, name)) {
        prompts_.ShowMessage(settings::textkey::USER_MODE_NAME_NOT_SAVED);
        return;
    }
    view_.userModeNames[std::size_t(userModeIndex_)] = file.ReadModeName(userModeIndex_);
}

// Applies to keys painted from now on; keys already painted keep their colour.
void ConfigSession::OnPaintColourChosen(Colour colour)
{
    paintColour_ = colour;
    view_.paintColour = colour;
    SaveUserModeSettings();
}

void ConfigSession::OnToolChosen(int tool)
{
    if (tool != 0 && tool != 1)
        return;
    paintTool_ = tool;
    RefreshUserControls();
    SaveUserModeSettings();
}

// Recolours the marked keys of the shown profile together, in the table, on the buttons, in the
// file and on the keyboard. Choosing the current colour again returns early and spares both
// writes.
void ConfigSession::OnBaseColourChosen(Colour colour)
{
    if (colour == baseColour_)
        return;
    baseColour_ = colour;
    view_.baseColour = colour;
    SaveUserModeSettings();

    std::vector<lighting::UserColourFile::KeyWrite> entries;
    std::array<bool, lighting::kColourSlots> written {};
    for (KeyButtonView& button : keyButtons_) {
        if (!button.baseMark[std::size_t(shownProfile_)])
            continue;
        SetSlotColour(shownProfile_, button.colourSlot, colour);
        // overlayOn is left as it is, so a key whose overlay is hidden does not light up here.
        button.overlayColour = colour;
        button.overlayBlend = kOverlayBlend;
        // The nine G keys share one slot: its entry is written once.
        if (!written[std::size_t(button.colourSlot)])
            entries.push_back({ button.colourSlot, colour, true });
        written[std::size_t(button.colourSlot)] = true;
    }
    // One rewrite of the file for all marked keys, not one per key.
    lighting::UserColourFile(ColourFileOf(shownProfile_)).WriteKeys(userModeIndex_, entries);
    // The whole page goes out in one transaction, however many keys were marked.
    WriteKeyColourPage(shownProfile_);
}

} // namespace vexlo::session
