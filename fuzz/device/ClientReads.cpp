// SPDX-License-Identifier: GPL-3.0-or-later

#include "ClientReads.h"

#include "../FuzzCheck.h"
#include "device/CommandSet.h"
#include "lighting/LightingEdits.h"
#include "lighting/LightingRecord.h"
#include "lighting/ModeTable.h"
#include "macros/MacroArea.h"
#include "profiles/KeyboardProfiles.h"
#include "session/FirmwareCheck.h"

#include <cstdlib>

namespace vexlo::fuzz {

namespace {

// Answers the firmware question and records nothing else: no program is started or ended.
class FixedPrompts : public session::SessionPrompts {
public:
    explicit FixedPrompts(bool agree)
        : agree_(agree)
    {
    }
    bool AskYesNo(std::string_view, std::string_view) override { return agree_; }
    void ShowMessage(std::string_view, std::string_view, bool) override { }
    std::optional<std::filesystem::path> ChooseFile(const session::FileChoice&) override
    {
        // An empty result stands for a file dialog closed without a choice.
        return std::nullopt;
    }
    bool AskOkCancel(std::string_view, std::string_view) override { return agree_; }
    void StartProgram(const session::ProgramStart&) override { }
    void ExitProgram(int) override { }
    void ShowProgress(bool) override { }
    void CloseEditingDialogs() override { }

private:
    bool agree_;
};

// A failed status read returns before the macro capacity is set, so ReadMacros then works with
// whatever capacity the link already holds.
void ReadStatus(device::DeviceLink& link)
{
    std::array<uint8_t, device::kStatusBlockSize> status {};
    if (device::CmdGetStatus(link, status) != device::kCommandOk)
        return;
    lighting::ModeTable modes;
    modes.Build(
        std::span<const uint8_t>(status).subspan(device::kStatusModeListOffset, device::kStatusModeListSize));
    Check(modes.Count() >= 0 && std::size_t(modes.Count()) <= lighting::ModeTable::kCapacity);
    for (int i = 0; i < modes.Count(); ++i) {
        Check(modes.CodeAt(i) != 0);
        // An earlier position is accepted because a reply may list a code twice: with codes 5, 7,
        // 5, entry 2 may resolve to position 0. A position after i aborts.
        Check(modes.PositionOf(modes.CodeAt(i)) <= i);
    }
    // Reading one place past either end must give 0, which the loop has just ruled out for listed
    // entries, so 0 can only mean that no mode is there.
    Check(modes.CodeAt(modes.Count()) == 0 && modes.CodeAt(-1) == 0);
    // The status byte counts units, not bytes. A byte of 0 gives capacity 0, for which ReadMacros
    // substitutes kMaxMacroAreaSize.
    link.SetMacroCapacity(
        std::uint32_t(status[device::kStatusMacroCapacityOffset]) * device::kMacroCapacityUnit);
}

void ReadLighting(device::DeviceLink& link)
{
    // The same request per profile as the program's record read, without the transaction
    // around the three, whose closing pause would slow the fuzzer a hundredfold.
    for (int profile = 0; profile < device::kProfileCount; ++profile) {
        std::array<uint8_t, device::kReadParamsLength> bytes {};
        // A failed read skips only this profile; the remaining ones are still requested.
        if (device::CmdReadParams(link, lighting::ParamAddress(profile, 0), bytes) != device::kCommandOk)
            continue;
        lighting::LightingState state;
        lighting::DecodeLightingRecord(std::span(bytes).first<lighting::kLightingRecordSize>(), state);
        Check(
            state.reportRate <= lighting::kMaxReportRate && state.colourChoice <= lighting::kMaxColourChoice);
        // The stored speed itself is not bounded here, only the position derived from it.
        Check(lighting::SpeedPositionOf(state.speed) <= lighting::kMaxSpeed);
        (void)lighting::ModeInfoOf(state.mode);
        // What the program writes back of a record it read reads as the same lighting.
        const lighting::LightingRecord written = lighting::EncodeLightingRecord(state);
        lighting::LightingState again;
        lighting::DecodeLightingRecord(written, again);
        // States are compared rather than bytes, so the encoder may normalise a damaged record as
        // long as it decodes to the same lighting.
        Check(again == state);
    }
}

void ReadMacros(device::DeviceLink& link)
{
    std::vector<uint8_t> area;
    const std::size_t capacity = link.MacroCapacity() ? link.MacroCapacity() : macros::kMaxMacroAreaSize;
    if (!profiles::ReadKeyboardMacroArea(link, area, capacity))
        return;
    // If the capacity is smaller than the header, the upper bound rises to the header size;
    // otherwise both bounds could not hold together.
    Check(area.size() >= macros::kMacroAreaHeaderSize
        && area.size() <= std::max(capacity, macros::kMacroAreaHeaderSize));
    if (!macros::HasMacroAreaMarker(area))
        return;
    const macros::DecodedMacroArea decoded = macros::DecodeMacroArea(area, u"Macro ");
    Check(decoded.macros.size() <= std::size_t(macros::MAX_MACROS));
    // Ids count from 1, so MAX_MACROS itself is a valid id.
    for (const macros::MacroRecord& m : decoded.macros)
        Check(m.events.size() <= std::size_t(macros::MAX_MACRO_EVENTS) && m.id >= 1
            && m.id <= macros::MAX_MACROS);
}

} // namespace

// The status read comes first because it sets the capacity ReadMacros uses. Scripted replies are
// handed out in sequence, so reordering these calls changes which bytes of a saved input answer
// which request.
void ReadAsTheProgramDoes(device::DeviceLink& link, bool agreeToUpdate)
{
    ReadStatus(link);
    const int profile = device::GetCurrentProfile(link);
    // The value -1 is accepted as the one result that names no profile.
    Check(profile >= -1 && profile < device::kProfileCount);
    FixedPrompts prompts(agreeToUpdate);
    session::FirmwareCheckSettings settings;
    settings.updater = "/nonexistent/updater";
    (void)session::CheckFirmwareVersion(link, prompts, settings);
    ReadLighting(link);
    ReadMacros(link);
}

} // namespace vexlo::fuzz
