// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/UserModes.h"

#include "device/CommandSet.h"
#include "lighting/KeyColourWriter.h"
#include "lighting/UserColourFile.h"
#include "session/KeyButtons.h"
#include "session/SessionContext.h"
#include "settings/TextKeys.h"

#include <vector>

namespace vexlo::session {

UserModes::UserModes(SessionContext& context, KeyButtons& keys)
    : context_(context)
    , keys_(keys)
{
}

void UserModes::Changed()
{
    context_.Changed(SessionChange::UserModes);
}

std::filesystem::path UserModes::ColourFileOf(int profile) const
{
    return context_.UserData().ColourFile(profile);
}

void UserModes::ShowKeyColours()
{
    keys_.ShowColours(keyColourTable_[std::size_t(context_.ShownProfile())]);
}

void UserModes::RecomputeBaseMarks()
{
    keys_.RecomputeBaseMarks(keyColourTable_, baseColour_);
}

bool UserModes::PaintKey(int controlId)
{
    const int index = lighting::ButtonIndexOfControl(controlId);
    if (index < 0)
        return false;
    const SessionContext::Batch batch(context_);
    const int shown = context_.ShownProfile();
    const int slot = keys_.All()[std::size_t(index)].colourSlot;
    const bool mark = paintTool_ == 1;
    const Colour colour = mark ? baseColour_ : paintColour_;
    keys_.SetBaseMark(std::size_t(index), shown, mark);
    keys_.ShowColour(std::size_t(index), colour);

    const std::array<std::uint8_t, 3> rgb { lighting::RedOf(colour), lighting::GreenOf(colour),
        lighting::BlueOf(colour) };
    lighting::SendKeyColours(context_.Link(), shown, slot, rgb);
    SetSlotColour(keyColourTable_[std::size_t(shown)], slot, colour);
    SaveKeyColour(slot, colour, mark);
    return true;
}

void UserModes::WriteKeyColourPage(int profile)
{
    lighting::SendKeyColourChunks(context_.Link(), profile, keyColourTable_[std::size_t(profile)]);
}

void UserModes::LoadUserModeOf(int profile, bool write)
{
    const SessionContext::Batch batch(context_);
    const lighting::UserColourFile file(ColourFileOf(profile));
    const int modeIndex = file.ReadModeIndex();
    const lighting::UserColourFile::Mode mode = file.ReadMode(modeIndex);
    if (profile == context_.ShownProfile()) {
        userModeIndex_ = modeIndex;
        paintTool_ = mode.tool;
        baseColour_ = mode.baseColour;
        paintColour_ = mode.paintColour;
    }
    for (int i = 0; i < lighting::UserColourFile::kModeKeys; ++i) {
        const lighting::UserColourFile::KeyColour& key = mode.keys[std::size_t(i)];
        SetSlotColour(keyColourTable_[std::size_t(profile)], key.slot, key.colour);
        keys_.SetBaseMark(std::size_t(i), profile, key.marked);
    }
    if (write)
        WriteKeyColourPage(profile);
}

void UserModes::LoadUserMode(bool write)
{
    LoadUserModeOf(context_.ShownProfile(), write);
}

void UserModes::ReloadUserModeNames()
{
    const auto names = lighting::UserColourFile(ColourFileOf(context_.ShownProfile())).ReadModeNames();
    view_.userModeNames.assign(names.begin(), names.end());
    Changed();
}

void UserModes::FillUserModeList()
{
    const SessionContext::Batch batch(context_);
    ReloadUserModeNames();
    LoadUserMode(true);
}

void UserModes::RefreshUserControls()
{
    view_.userModeIndex = userModeIndex_;
    view_.baseColour = baseColour_;
    view_.paintColour = paintColour_;
    view_.tool0Image = paintTool_ == 0 ? "user1down.bmp" : "user1up.bmp";
    view_.tool1Image = paintTool_ == 0 ? "user2up.bmp" : "user2down.bmp";
    Changed();
}

void UserModes::ShowBaseColour()
{
    view_.baseColour = baseColour_;
    Changed();
}

void UserModes::SaveUserModeSettings()
{
    lighting::UserColourFile(ColourFileOf(context_.ShownProfile()))
        .SaveUserModeSettings(userModeIndex_, paintTool_, baseColour_, paintColour_);
}

void UserModes::SaveKeyColour(int slot, Colour colour, bool mark)
{
    lighting::UserColourFile(ColourFileOf(context_.ShownProfile()))
        .WriteKey(userModeIndex_, slot, colour, mark);
}

void UserModes::ResetUserColourFile()
{
    lighting::UserColourFile(ColourFileOf(context_.ShownProfile())).ResetFromTemplate(context_.Paths());
}

void UserModes::OnUserModeSelected(int index)
{
    if (index < 0 || index >= kUserModeCount)
        return;
    const SessionContext::Batch batch(context_);
    userModeIndex_ = index;
    lighting::UserColourFile(ColourFileOf(context_.ShownProfile())).WriteModeIndex(index);
    LoadUserMode(true);
    RefreshUserControls();
    ShowKeyColours();
}

void UserModes::OnUserModeRenamed(const std::string& name)
{
    if (userModeIndex_ < 0 || userModeIndex_ >= int(view_.userModeNames.size()))
        return;
    // The list changes only once the file holds the name, and then shows what the file holds.
    if (name.find_first_of("\r\n") != std::string::npos) {
        context_.Prompts().ShowMessage(settings::textkey::USER_MODE_NAME_REFUSED);
        return;
    }
    const lighting::UserColourFile file(ColourFileOf(context_.ShownProfile()));
    if (!file.WriteModeName(userModeIndex_, name)) {
        context_.Prompts().ShowMessage(settings::textkey::USER_MODE_NAME_NOT_SAVED);
        return;
    }
    view_.userModeNames[std::size_t(userModeIndex_)] = file.ReadModeName(userModeIndex_);
    Changed();
}

void UserModes::OnPaintColourChosen(Colour colour)
{
    paintColour_ = colour;
    view_.paintColour = colour;
    SaveUserModeSettings();
    Changed();
}

void UserModes::OnToolChosen(int tool)
{
    if (tool != 0 && tool != 1)
        return;
    paintTool_ = tool;
    RefreshUserControls();
    SaveUserModeSettings();
}

void UserModes::OnBaseColourChosen(Colour colour)
{
    if (colour == baseColour_)
        return;
    const SessionContext::Batch batch(context_);
    baseColour_ = colour;
    view_.baseColour = colour;
    SaveUserModeSettings();
    Changed();

    const int shown = context_.ShownProfile();
    std::vector<lighting::UserColourFile::KeyWrite> entries;
    std::array<bool, lighting::kColourSlots> written {};
    const KeyButtons::Views& buttons = keys_.All();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const KeyButtonView& button = buttons[i];
        if (!button.baseMark[std::size_t(shown)])
            continue;
        SetSlotColour(keyColourTable_[std::size_t(shown)], button.colourSlot, colour);
        keys_.Recolour(i, colour);
        // The nine G keys share one slot: its entry is written once.
        if (!written[std::size_t(button.colourSlot)])
            entries.push_back({ button.colourSlot, colour, true });
        written[std::size_t(button.colourSlot)] = true;
    }
    // One rewrite of the file for all marked keys, not one per key.
    lighting::UserColourFile(ColourFileOf(shown)).WriteKeys(userModeIndex_, entries);
    WriteKeyColourPage(shown);
}

} // namespace vexlo::session
