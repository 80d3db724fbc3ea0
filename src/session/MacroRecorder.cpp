// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/MacroRecorder.h"

#include "keys/KeyTables.h"
#include "macros/MacroRecord.h"
#include "session/MacroEditor.h"
#include "session/SessionContext.h"
#include "settings/SettingsStore.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

#include <algorithm>
#include <array>

namespace vexlo::session {

namespace {

// Sys Req, the two language keys and Print Screen: keyboards report only their release.
constexpr std::array<keys::KeyCode, 4> kReleaseOnlyKeys = { 0x054, 0x071, 0x072, 0x137 };

bool ReleaseOnly(keys::KeyCode code)
{
    return std::find(kReleaseOnlyKeys.begin(), kReleaseOnlyKeys.end(), code) != kReleaseOnlyKeys.end();
}

} // namespace

MacroRecorder::MacroRecorder(SessionContext& context, MacroEditor& editor, const RecorderClock& clock)
    : context_(context)
    , editor_(editor)
    , clock_(clock)
{
}

void MacroRecorder::Reset()
{
    const SessionContext::Batch batch(context_);
    Stop();
    toggled_ = false;
    const std::string name = context_.Texts().GetText(settings::textkey::MACRO_ACTION_RECORD_DELAY);
    const std::string stored = context_.Store().GetProfileString(settings::kProfilesSection, name, "0");
    delayOption_ = stored == "1" ? 1 : 0;
    if (stored != "0" && stored != "1")
        WriteOption(0);
    context_.Changed(SessionChange::Macros);
}

void MacroRecorder::WriteOption(int value)
{
    const std::string name = context_.Texts().GetText(settings::textkey::MACRO_ACTION_RECORD_DELAY);
    context_.Store().WriteProfileString(settings::kProfilesSection, name, value == 1 ? "1" : "0");
}

void MacroRecorder::FlipDelayOption()
{
    const SessionContext::Batch batch(context_);
    delayOption_ = delayOption_ == 1 ? 0 : 1;
    WriteOption(delayOption_);
    context_.Changed(SessionChange::Macros);
}

bool MacroRecorder::CanRecord() const
{
    return editor_.Selected() >= 0;
}

void MacroRecorder::Toggle()
{
    const SessionContext::Batch batch(context_);
    if (recording_) {
        Stop();
        return;
    }
    if (!CanRecord())
        return;
    recording_ = true;
    toggled_ = true;
    held_.reset();
    lastEventMs_ = clock_.NowMs();
    context_.Changed(SessionChange::Macros);
}

void MacroRecorder::Stop()
{
    const SessionContext::Batch batch(context_);
    if (!recording_)
        return;
    recording_ = false;
    context_.Changed(SessionChange::Macros);
}

std::string_view MacroRecorder::ButtonTextKey() const
{
    if (recording_)
        return settings::textkey::MACRO_ACTION_STOP_RECORD;
    return toggled_ ? settings::textkey::MACRO_ACTION_RECORD : settings::textkey::A_RECORD;
}

void MacroRecorder::Add(int64_t timeMs, keys::KeyCode code, uint16_t action)
{
    const int64_t measured = std::clamp<int64_t>(timeMs - lastEventMs_, 0, macros::MAX_EVENT_DELAY);
    editor_.AddActionRow(delayOption_ == 1 ? int32_t(measured) : kFixedPauseMs, code, action);
    lastEventMs_ = timeMs;
}

RecordVerdict MacroRecorder::OnKeyEvent(keys::KeyCode code, bool press, bool autoRepeat, int64_t timeMs)
{
    const keys::KeyIndex index = keys::KeyIndexOf(code);
    if (!recording_ || code == 0 || keys::IsMediaFilterKey(code) || index < 0 || index >= int(held_.size()))
        return RecordVerdict::PassOn;
    const SessionContext::Batch batch(context_);
    const bool wasHeld = held_.test(std::size_t(index));
    if (press) {
        held_.set(std::size_t(index));
        if (autoRepeat || wasHeld)
            return RecordVerdict::Swallow;
        Add(timeMs, code, macros::kActionPress);
        return RecordVerdict::Recorded;
    }
    // Auto-repeat may send releases as well as presses; only the last release counts.
    if (autoRepeat)
        return RecordVerdict::Swallow;
    held_.reset(std::size_t(index));
    // A key that reported only its release gets its press just before.
    if (ReleaseOnly(code) && !wasHeld)
        Add(timeMs - kReleaseOnlyPressMs, code, macros::kActionPress);
    Add(timeMs, code, macros::kActionRelease);
    return RecordVerdict::Recorded;
}

} // namespace vexlo::session
