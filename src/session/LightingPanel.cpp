// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/LightingPanel.h"

#include "device/CommandSet.h"
#include "lighting/ParamWriter.h"
#include "session/KeyButtons.h"
#include "session/SessionContext.h"
#include "session/UserModes.h"
#include "settings/IniFile.h"
#include "settings/Texts.h"

#include <algorithm>

namespace vexlo::session {

namespace {

// Keeps three things in step: the shown profile's lighting state, the view that displays it, and
// the parameter bytes on the keyboard. Going in, ReadLightingConfiguration fetches the status
// block and the records and decodes one record into state_; it leaves the mode list empty until
// RefreshLightingControls builds the view from what was read. Going out, a control handler lets a
// lighting edit change state_ and hands the resulting writes to SendParamWrites. The panel switch
// itself lives in an ini file and decides whether controls are shown and the preview runs.
constexpr const char* kPanelSection = "KEYCOLOR";
constexpr const char* kPanelKey = "DengCheck";

} // namespace

LightingPanel::LightingPanel(SessionContext& context, KeyButtons& keys, UserModes& userModes)
    : context_(context)
    , keys_(keys)
    , userModes_(userModes)
{
}

void LightingPanel::Changed()
{
    context_.Changed(SessionChange::Lighting);
}

int LightingPanel::PanelFlagInFile() const
{
    // 0 is the fallback, and both callers compare with exactly 1, so a missing key or another
    // number counts as off.
    return settings::IniFile(context_.UserData().wskbIni).GetInt(kPanelSection, kPanelKey, 0);
}

void LightingPanel::WritePanelFlag(bool on) const
{
    settings::IniFile(context_.UserData().wskbIni).WriteString(kPanelSection, kPanelKey, on ? "1" : "0");
}

int LightingPanel::ReadLightingConfiguration(bool attachPath)
{
    const SessionContext::Batch batch(context_);
    // The list is emptied before the transfer, so a failed read leaves no modes to choose, while
    // records_ and state_ keep their earlier values.
    modeTable_.Clear();
    view_.modeItems.clear();
    view_.modeSelection = -1;
    Changed();

    SessionContext::StatusBlock& status = context_.Status();
    const auto modeList = status.begin() + device::kStatusModeListOffset;
    // Zeroed first so that mode codes from an earlier read cannot be taken for the new list.
    std::fill(modeList, modeList + device::kStatusModeListSize, 0);
    if (device::CmdGetStatus(context_.Link(), status) != device::kCommandOk)
        return -1;

    // The user-mode names are reloaded on attach; their page write is a transaction of its
    // own, made before the parameter reads open theirs.
    if (attachPath && context_.OffersUserMode())
        userModes_.FillUserModeList();

    device::ReadLightingRecords(context_.Link(), records_);

    // Only the shown profile's record is decoded into state_; the other two stay available through
    // Records().
    lighting::DecodeLightingRecord(records_[std::size_t(context_.ShownProfile())], state_);

    // On attach the file decides both ways. On a later read it can only switch the panel on: a
    // flag of 0 leaves panelOn as it is.
    const bool flag = PanelFlagInFile() == 1;
    if (attachPath)
        state_.panelOn = flag;
    else if (flag)
        state_.panelOn = true;
    return 0;
}

void LightingPanel::RefreshLightingControls()
{
    const SessionContext::Batch batch(context_);
    const SessionContext::StatusBlock& status = context_.Status();
    modeTable_.Build(std::span<const std::uint8_t>(
        status.data() + device::kStatusModeListOffset, device::kStatusModeListSize));
    // One item is added per code in table order, so a list position can be passed straight to
    // CodeAt when the user picks a mode.
    view_.modeItems.clear();
    for (const std::uint8_t code : modeTable_.Codes())
        view_.modeItems.push_back(context_.Texts().GetModeText(int(code)));

    // A rate above the limit is shown as the last button, for example 7 as button 3, while state_
    // keeps the value it read.
    view_.reportRateButton = std::min<int>(state_.reportRate, lighting::kMaxReportRate);
    ShowSliders();
    ShowColour();
    ShowFourColour();
    ShowDirection(state_.mode);
    userModes_.RefreshUserControls();

    // A mode without an entry in the mode information gets no selection, even if the keyboard
    // lists its code.
    const lighting::ModeInfo info = lighting::ModeInfoOf(state_.mode);
    view_.modeSelection = info.known ? modeTable_.PositionOf(state_.mode) : -1;

    view_.panelImage = state_.panelOn ? lighting::kPanelOnImage : lighting::kPanelOffImage;
    if (state_.panelOn) {
        ShowControlsOfMode(state_.mode);
        if (state_.mode == lighting::kUserMode)
            userModes_.ShowKeyColours();
    } else {
        // With the panel off the positions and images set above stay in the view; only the
        // visibility flags are cleared.
        HideLightingControls();
    }
    Changed();
}

void LightingPanel::ShowSliders()
{
    view_.brightnessPosition = std::min<int>(state_.brightness, lighting::kMaxBrightness);
    view_.brightnessThumb = lighting::BrightnessThumbImage(view_.brightnessPosition);
    view_.speedPosition = lighting::SpeedPositionOf(state_.speed);
    view_.speedThumb = lighting::SpeedThumbImage(view_.speedPosition);
}

void LightingPanel::ShowColour()
{
    view_.colour = state_.colour;
    view_.multicolourImage = state_.multicolour ? lighting::kToggleOnImage : lighting::kToggleOffImage;
}

void LightingPanel::ShowFourColour()
{
    // A choice beyond the last one is shown as the first, so exactly one of the four images is the
    // selected one. state_ is not corrected.
    const int chosen = state_.colourChoice <= lighting::kMaxColourChoice ? state_.colourChoice : 0;
    for (int i = 0; i < 4; ++i) {
        const lighting::ImagePair& images = lighting::FourColourImages(i);
        view_.fourColourImages[std::size_t(i)] = i == chosen ? images.selected : images.normal;
    }
}

void LightingPanel::ShowDirection(std::uint8_t code)
{
    // The code picks the image pair and the layout suffix, while the direction comes from state_.
    // OnModeSelected relies on the parameter, as it calls this before state_ holds the new mode.
    const lighting::ModeInfo info = lighting::ModeInfoOf(code);
    const lighting::DirectionImages& images = lighting::DirectionImagesOf(info.directionPair);
    // Every value but kDirectionBackward counts as forward, so one of the two images is always
    // selected.
    const bool forward = state_.direction != lighting::kDirectionBackward;
    view_.directionImage255 = forward ? images.forward.selected : images.forward.normal;
    view_.directionImage0 = forward ? images.backward.normal : images.backward.selected;
    view_.directionLayoutSuffix = info.layoutSuffix;
}

void LightingPanel::ShowControlsOfMode(std::uint8_t code)
{
    const lighting::ModeInfo info = lighting::ModeInfoOf(code);
    LightingControlsVisible& v = view_.visible;
    // controls is a bit mask: each group is tested by itself, so one mode can show several groups.
    v.modeList = info.controls & lighting::kModeListGroup;
    v.brightness = info.controls & lighting::kBrightnessGroup;
    v.speed = info.controls & lighting::kSpeedGroup;
    v.direction = info.controls & lighting::kDirectionGroup;
    v.colourGroupA = info.controls & lighting::kColourGroupA;
    v.colourGroupB = info.controls & lighting::kColourGroupB;
    v.fourColour = info.controls & lighting::kFourColourGroup;
    v.userMode = info.controls & lighting::kUserModeGroup;
}

void LightingPanel::HideLightingControls()
{
    view_.visible = LightingControlsVisible {};
}

std::uint8_t LightingPanel::SelectedModeCode() const
{
    return modeTable_.CodeAt(view_.modeSelection);
}

void LightingPanel::SendParamWrites(const lighting::LightingWrites& writes)
{
    if (writes.empty())
        return;
    // The cached record takes the same writes as the keyboard, so Records() follows an edit
    // without another read. The profile number is fetched once so that both steps use the same
    // one.
    const int shown = context_.ShownProfile();
    lighting::SendParamWrites(context_.Link(), shown, writes);
    lighting::ApplyWrites(records_[std::size_t(shown)], writes);
}

void LightingPanel::OnModeSelected(int position)
{
    if (position < 0 || position >= modeTable_.Count())
        return;
    const SessionContext::Batch batch(context_);
    view_.modeSelection = position;
    const std::uint8_t code = modeTable_.CodeAt(position);
    // Key colours of the previous mode are removed here; only the user mode puts its own back, at
    // the end.
    keys_.ClearColours();
    ShowDirection(code);
    SendParamWrites(lighting::SelectMode(state_, code));
    // The preview steps from state_, so it is restarted after SelectMode has put the new mode
    // there.
    preview_.RestartPreview();
    ShowControlsOfMode(code);
    if (code == lighting::kUserMode)
        userModes_.ShowKeyColours();
    Changed();
}

void LightingPanel::OnSliderPosition(int controlId, int position)
{
    // Both sliders are limited here before their id is looked at, so a position of -3 is handled
    // as 0.
    position = std::clamp(position, 0, int(lighting::kMaxBrightness));
    if (controlId == lighting::LightingControlId::BrightnessSlider) {
        view_.brightnessPosition = position;
        view_.brightnessThumb = lighting::BrightnessThumbImage(position);
        SendParamWrites(lighting::SetBrightness(state_, position));
    } else if (controlId == lighting::LightingControlId::SpeedSlider) {
        view_.speedPosition = position;
        view_.speedThumb = lighting::SpeedThumbImage(position);
        // The edit takes the slider position, not the speed value; ShowSliders makes the opposite
        // conversion with SpeedPositionOf.
        SendParamWrites(lighting::SetSpeedPosition(state_, position));
    } else {
        return;
    }
    Changed();
}

void LightingPanel::OnDirectionClicked(std::uint8_t direction)
{
    // The edit must run first, because ShowDirection reads the new direction back from state_.
    const lighting::LightingWrites writes = lighting::SetDirection(state_, direction);
    ShowDirection(state_.mode);
    SendParamWrites(writes);
    Changed();
}

void LightingPanel::OnColourChosen(Colour colour)
{
    // ShowColour reads the colour and the multicolour flag from state_, so it has to follow the
    // edit.
    const lighting::LightingWrites writes = lighting::ChooseColour(state_, colour);
    ShowColour();
    SendParamWrites(writes);
    Changed();
}

void LightingPanel::OnMulticolourToggled()
{
    const lighting::LightingWrites writes = lighting::ToggleMulticolour(state_);
    ShowColour();
    SendParamWrites(writes);
    Changed();
}

void LightingPanel::OnFourColourChosen(int choice)
{
    // Refused before state_ changes; otherwise ShowFourColour would show the first choice for a
    // value that is not 0.
    if (choice < 0 || choice > lighting::kMaxColourChoice)
        return;
    const lighting::LightingWrites writes = lighting::ChooseColourChoice(state_, choice);
    ShowFourColour();
    SendParamWrites(writes);
    Changed();
}

void LightingPanel::OnReportRateButton(int k)
{
    if (k < 0 || k > lighting::kMaxReportRate)
        return;
    view_.reportRateButton = k;
    SendParamWrites(lighting::SetReportRate(state_, k));
    Changed();
}

void LightingPanel::SetLightingPanelOn()
{
    const SessionContext::Batch batch(context_);
    state_.panelOn = true;
    // Stored at once so that the next read of the configuration finds the same setting.
    WritePanelFlag(true);
    view_.panelImage = lighting::kPanelOnImage;
    userModes_.ShowBaseColour();
    keys_.ClearColours();
    // The code comes from the list selection, not from state_.mode, so the controls match the mode
    // the user sees selected.
    const std::uint8_t code = SelectedModeCode();
    if (view_.modeSelection < 0) {
        // Nothing chosen in the list (the keyboard runs a mode it does not list): offer the
        // list so that a mode can be chosen.
        HideLightingControls();
        view_.visible.modeList = !view_.modeItems.empty();
    } else {
        ShowControlsOfMode(code);
        if (code == lighting::kUserMode)
            userModes_.ShowKeyColours();
    }
    Changed();
}

void LightingPanel::SetLightingPanelOff()
{
    const SessionContext::Batch batch(context_);
    state_.panelOn = false;
    // The file must say off too: a flag of 1 left there would switch the panel on again at the
    // next ReadLightingConfiguration.
    WritePanelFlag(false);
    view_.panelImage = lighting::kPanelOffImage;
    keys_.ClearColours();
    keys_.RefreshAssignments(context_.ActiveProfile());
    HideLightingControls();
    Changed();
}

void LightingPanel::WriteDefaultLighting()
{
    const SessionContext::Batch batch(context_);
    // Mode 1 goes through the normal handler, which selects it, sends its write and restarts the
    // preview. If the keyboard does not list it, the selection stays and only the defaults below
    // are applied.
    const int modeOne = modeTable_.PositionOf(1);
    if (modeOne >= 0)
        OnModeSelected(modeOne);

    const lighting::LightingWrites writes = lighting::WriteDefaultLighting(state_);
    ShowSliders();
    ShowDirection(state_.mode);
    ShowColour();
    view_.reportRateButton = 0;

    if (context_.OffersUserMode()) {
        userModes_.ResetUserColourFile();
        userModes_.FillUserModeList();
        userModes_.RefreshUserControls();
    }
    // Sent last: the name list above makes a page write of its own, so the defaults go out after
    // that transaction.
    SendParamWrites(writes);
    Changed();
}

void LightingPanel::PreviewTick()
{
    if (!state_.panelOn)
        return;
    // Step works on a local set of overlays. It reaches the keys through ShowOverlays only when
    // the step changed something, so an unchanged tick causes no redraw.
    lighting::KeyOverlays overlays = keys_.Overlays();
    const lighting::PreviewResult result = preview_.Step(state_, overlays);
    if (result == lighting::PreviewResult::Unchanged)
        return;
    if (result == lighting::PreviewResult::Cleared) {
        keys_.ClearColours();
        return;
    }
    keys_.ShowOverlays(overlays);
}

} // namespace vexlo::session
