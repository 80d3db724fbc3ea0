/*
 * Reads the keyboard's lighting settings, shows them in view_ and writes the user's changes back.
 * ReadLightingConfiguration fills statusBlock_, lightingRecords_ and lightingState_, and
 * RefreshLightingControls then builds the mode list and the controls from them, so they belong in
 * that order. A change by the user goes through a function of the lighting namespace that returns
 * the parameter writes, which SendParamWrites sends for the shown profile. The panel switch
 * decides whether the buttons show lighting colours or key assignments.
 */
#include "session/ConfigSession.h"

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "settings/IniFile.h"
#include "settings/Texts.h"

#include <algorithm>

namespace vexlo::session {

namespace {

constexpr const char* kPanelSection = "KEYCOLOR";
constexpr const char* kPanelKey = "DengCheck";
// One past the last byte of the mode list, for use as an end iterator.
constexpr std::size_t kStatusModeListEnd = device::kStatusModeListOffset + device::kStatusModeListSize;

} // namespace

// Looks only at the mode list within the status block, so the answer is as recent as the last
// status read.
bool ConfigSession::OffersUserMode() const
{
    const auto first = statusBlock_.begin() + device::kStatusModeListOffset;
    return std::find(first, statusBlock_.begin() + kStatusModeListEnd, lighting::kUserMode)
        != statusBlock_.begin() + kStatusModeListEnd;
}

int ConfigSession::PanelFlagInFile() const
{
    return settings::IniFile(userData_.wskbIni).GetInt(kPanelSection, kPanelKey, 0);
}

void ConfigSession::WritePanelFlag(bool on) const
{
    settings::IniFile(userData_.wskbIni).WriteString(kPanelSection, kPanelKey, on ? "1" : "0");
}

// Returns -1 when the status read fails. The mode list is then empty, while the records and
// lightingState_ still hold their earlier values.
int ConfigSession::ReadLightingConfiguration(bool attachPath)
{
    modeTable_.Clear();
    view_.modeItems.clear();
    view_.modeSelection = -1;

    // Cleared before the read, so that modes from an earlier status read are not taken for modes
    // of this keyboard.
    std::fill(
        statusBlock_.begin() + device::kStatusModeListOffset, statusBlock_.begin() + kStatusModeListEnd, 0);
    if (device::CmdGetStatus(link_, statusBlock_) != device::kCommandOk)
        return -1;

    // The user-mode names are reloaded on attach; their page write is a transaction of its
    // own, made before the parameter reads open theirs.
    if (attachPath && OffersUserMode())
        FillUserModeList();

    device::ReadLightingRecords(link_, lightingRecords_);

    lighting::DecodeLightingRecord(lightingRecords_[std::size_t(shownProfile_)], lightingState_);

    const bool flag = PanelFlagInFile() == 1;
    // On attach the stored flag decides both ways. On other reads it can only switch the panel on:
    // a panel that is on stays on even if the file says 0.
    if (attachPath)
        lightingState_.panelOn = flag;
    else if (flag)
        lightingState_.panelOn = true;
    return 0;
}

void ConfigSession::RefreshLightingControls()
{
    // The names are added in the order of the table's codes, so a position in the visible list is
    // also a position in modeTable_. OnModeSelected and SelectedModeCode depend on this.
    modeTable_.Build(std::span<const std::uint8_t>(
        statusBlock_.data() + device::kStatusModeListOffset, device::kStatusModeListSize));
    view_.modeItems.clear();
    for (const std::uint8_t code : modeTable_.Codes())
        view_.modeItems.push_back(texts_.GetModeText(int(code)));

    // A rate above the highest known one is shown as the highest. Only the view is limited;
    // lightingState_ keeps the value it was read with.
    view_.reportRateButton = std::min<int>(lightingState_.reportRate, lighting::kMaxReportRate);
    ShowSliders();
    ShowColour();
    ShowFourColour();
    ShowDirection(lightingState_.mode);
    RefreshUserControls();

    const lighting::ModeInfo info = lighting::ModeInfoOf(lightingState_.mode);
    // With -1 no mode is selected, which OnLightingPanelSwitch handles by offering just the list.
    view_.modeSelection = info.known ? modeTable_.PositionOf(lightingState_.mode) : -1;

    view_.panelImage = lightingState_.panelOn ? lighting::kPanelOnImage : lighting::kPanelOffImage;
    // The control values above are filled in even with the panel off; here it is only decided
    // which groups are visible.
    if (lightingState_.panelOn) {
        ShowControlsOfMode(lightingState_.mode);
        if (lightingState_.mode == lighting::kUserMode)
            PaintKeysFromTable();
    } else {
        HideLightingControls();
    }
}

void ConfigSession::ShowSliders()
{
    view_.brightnessPosition = std::min<int>(lightingState_.brightness, lighting::kMaxBrightness);
    view_.brightnessThumb = lighting::BrightnessThumbImage(view_.brightnessPosition);
    view_.speedPosition = lighting::SpeedPositionOf(lightingState_.speed);
    view_.speedThumb = lighting::SpeedThumbImage(view_.speedPosition);
}

void ConfigSession::ShowColour()
{
    view_.colour = lightingState_.colour;
    view_.multicolourImage
        = lightingState_.multicolour ? lighting::kToggleOnImage : lighting::kToggleOffImage;
}

void ConfigSession::ShowFourColour()
{
    // A choice out of range is displayed as choice 0, without changing the stored one.
    const int chosen
        = lightingState_.colourChoice <= lighting::kMaxColourChoice ? lightingState_.colourChoice : 0;
    for (int i = 0; i < 4; ++i) {
        const lighting::ImagePair& images = lighting::FourColourImages(i);
        view_.fourColourImages[std::size_t(i)] = i == chosen ? images.selected : images.normal;
    }
}

// Takes the mode code as a parameter because OnModeSelected calls this before the new mode has
// been passed to SelectMode.
void ConfigSession::ShowDirection(std::uint8_t code)
{
    const lighting::ModeInfo info = lighting::ModeInfoOf(code);
    const lighting::DirectionImages& images = lighting::DirectionImagesOf(info.directionPair);
    // Any value other than kDirectionBackward is shown as forward, so one of the two images is
    // always the selected one.
    const bool forward = lightingState_.direction != lighting::kDirectionBackward;
    view_.directionImage255 = forward ? images.forward.selected : images.forward.normal;
    view_.directionImage0 = forward ? images.backward.normal : images.backward.selected;
    view_.directionLayoutSuffix = info.layoutSuffix;
}

void ConfigSession::ShowControlsOfMode(std::uint8_t code)
{
    const lighting::ModeInfo info = lighting::ModeInfoOf(code);
    LightingControlsVisible& v = view_.visible;
    v.modeList = info.controls & lighting::kModeListGroup;
    v.brightness = info.controls & lighting::kBrightnessGroup;
    v.speed = info.controls & lighting::kSpeedGroup;
    v.direction = info.controls & lighting::kDirectionGroup;
    v.colourGroupA = info.controls & lighting::kColourGroupA;
    v.colourGroupB = info.controls & lighting::kColourGroupB;
    v.fourColour = info.controls & lighting::kFourColourGroup;
    v.userMode = info.controls & lighting::kUserModeGroup;
}

void ConfigSession::HideLightingControls()
{
    view_.visible = LightingControlsVisible {};
}

// This is the mode chosen in the list, which can differ from lightingState_.mode when the keyboard
// runs a mode that the list does not offer.
std::uint8_t ConfigSession::SelectedModeCode() const
{
    return modeTable_.CodeAt(view_.modeSelection);
}

// Sends all writes in one transaction, and opens none when there is nothing to send. Like
// WriteKeyColourPage, it must not be called inside another transaction.
void ConfigSession::SendParamWrites(const lighting::LightingWrites& writes)
{
    if (writes.empty())
        return;
    device::CmdBegin(link_);
    for (const lighting::ParamWrite& write : writes)
        device::CmdWriteParams(link_, lighting::ParamAddress(shownProfile_, write.offset), write.bytes);
    device::CmdEnd(link_);
    // Carries the same writes into the local record of the shown profile, so it matches what was
    // sent without another read.
    lighting::ApplyWrites(lightingRecords_[std::size_t(shownProfile_)], writes);
}

void ConfigSession::OnModeSelected(int position)
{
    if (position < 0 || position >= modeTable_.Count())
        return;
    view_.modeSelection = position;
    const std::uint8_t code = modeTable_.CodeAt(position);
    // Overlays of the previous mode go first. Only the user mode paints its keys again at the end;
    // for other modes the preview supplies the colours.
    ClearKeyColours();
    ShowDirection(code);
    SendParamWrites(lighting::SelectMode(lightingState_, code));
    preview_.RestartPreview();
    ShowControlsOfMode(code);
    if (code == lighting::kUserMode)
        PaintKeysFromTable();
}

void ConfigSession::OnSliderPosition(int controlId, int position)
{
    // Both sliders share the range from 0 to kMaxBrightness, so a position of -3 becomes 0. An id
    // that belongs to neither slider changes nothing.
    position = std::clamp(position, 0, int(lighting::kMaxBrightness));
    if (controlId == lighting::LightingControlId::BrightnessSlider) {
        view_.brightnessPosition = position;
        view_.brightnessThumb = lighting::BrightnessThumbImage(position);
        SendParamWrites(lighting::SetBrightness(lightingState_, position));
    } else if (controlId == lighting::LightingControlId::SpeedSlider) {
        view_.speedPosition = position;
        view_.speedThumb = lighting::SpeedThumbImage(position);
        SendParamWrites(lighting::SetSpeedPosition(lightingState_, position));
    }
}

void ConfigSession::OnDirectionClicked(std::uint8_t direction)
{
    // The state is updated before the view, since ShowDirection reads the direction from
    // lightingState_. The colour handlers below follow the same order: state, view, keyboard.
    const lighting::LightingWrites writes = lighting::SetDirection(lightingState_, direction);
    ShowDirection(lightingState_.mode);
    SendParamWrites(writes);
}

void ConfigSession::OnColourChosen(Colour colour)
{
    const lighting::LightingWrites writes = lighting::ChooseColour(lightingState_, colour);
    ShowColour();
    SendParamWrites(writes);
}

void ConfigSession::OnMulticolourToggled()
{
    const lighting::LightingWrites writes = lighting::ToggleMulticolour(lightingState_);
    ShowColour();
    SendParamWrites(writes);
}

void ConfigSession::OnFourColourChosen(int choice)
{
    if (choice < 0 || choice > lighting::kMaxColourChoice)
        return;
    const lighting::LightingWrites writes = lighting::ChooseColourChoice(lightingState_, choice);
    ShowFourColour();
    SendParamWrites(writes);
}

void ConfigSession::OnLightingPanelSwitch()
{
    if (lightingState_.panelOn) {
        SetLightingPanelOff();
        return;
    }
    // The profile in use is selected first, so that the panel shows its settings. A result of 0
    // leaves the panel and its stored flag off.
    if (SelectProfile(ActiveProfile()) == 0)
        return;
    lightingState_.panelOn = true;
    WritePanelFlag(true);
    view_.panelImage = lighting::kPanelOnImage;
    view_.baseColour = baseColour_;
    // Also removes the checked marks, since with the panel on the buttons stand for colours and
    // not for assignments.
    ClearKeyColours();
    const std::uint8_t code = SelectedModeCode();
    if (view_.modeSelection < 0) {
        // Nothing chosen in the list (the keyboard runs a mode it does not list): offer the
        // list so that a mode can be chosen.
        HideLightingControls();
        view_.visible.modeList = !view_.modeItems.empty();
    } else {
        ShowControlsOfMode(code);
        if (code == lighting::kUserMode)
            PaintKeysFromTable();
    }
}

void ConfigSession::SetLightingPanelOff()
{
    lightingState_.panelOn = false;
    WritePanelFlag(false);
    view_.panelImage = lighting::kPanelOffImage;
    ClearKeyColours();
    {
        std::lock_guard lock(config_.CfgLock);
        // Has to follow ClearKeyColours, which unchecks each button; this call sets the assignment
        // marks again.
        RefreshKeyButtons(ActiveProfile());
    }
    HideLightingControls();
}

void ConfigSession::WriteDefaultLighting()
{
    // OnModeSelected takes a list position, so mode code 1 is looked up first. It is skipped if
    // the keyboard does not list that mode.
    const int modeOne = modeTable_.PositionOf(1);
    if (modeOne >= 0)
        OnModeSelected(modeOne);

    const lighting::LightingWrites writes = lighting::WriteDefaultLighting(lightingState_);
    ShowSliders();
    ShowDirection(lightingState_.mode);
    ShowColour();
    view_.reportRateButton = 0;

    if (OffersUserMode()) {
        // The file is reset before FillUserModeList reads it, so the default colours reach the
        // table and the keyboard, and the controls are refreshed last from the loaded values.
        ResetUserColourFile();
        FillUserModeList();
        RefreshUserControls();
    }
    // Sent only now because FillUserModeList writes its colour page in a transaction of its own.
    SendParamWrites(writes);
}

// Hands the preview a copy of the overlays, matched to the buttons by index, and copies the result
// back only when the step changed something. With the panel off it does nothing, so the assignment
// marks are left alone.
void ConfigSession::PreviewTick()
{
    if (!lightingState_.panelOn)
        return;
    lighting::KeyOverlays overlays;
    for (std::size_t i = 0; i < keyButtons_.size(); ++i)
        overlays[i] = { keyButtons_[i].overlayColour, keyButtons_[i].overlayOn };
    const lighting::PreviewResult result = preview_.Step(lightingState_, overlays);
    if (result == lighting::PreviewResult::Unchanged)
        return;
    if (result == lighting::PreviewResult::Cleared) {
        ClearKeyColours();
        return;
    }
    for (std::size_t i = 0; i < keyButtons_.size(); ++i) {
        keyButtons_[i].overlayColour = overlays[i].colour;
        keyButtons_[i].overlayOn = overlays[i].on;
        // The same value as kOverlayBlend, which is local to ConfigSessionKeys.cpp; change both
        // together.
        keyButtons_[i].overlayBlend = 50;
    }
}

} // namespace vexlo::session
