// SPDX-License-Identifier: GPL-3.0-or-later

#include "sdk/SdkKeyboard.h"

#include <algorithm>
#include <utility>

#include "device/CommandSet.h"
#include "device/DeviceLink.h"
#include "lighting/KeyColourWriter.h"
#include "lighting/ModeTable.h"
#include "lighting/ParamWriter.h"

namespace vexlo::sdk {

namespace {

// Holds the keyboard for one read-and-write (re-entrant under the exchanges it makes).
class KeyboardTurn {
public:
    explicit KeyboardTurn(device::DeviceLink& link)
        : link_(link)
        , held_(link.AcquireInterface(link.InterfaceWaitMs()) == device::kCommandOk)
    {
    }
    ~KeyboardTurn()
    {
        if (held_)
            link_.ReleaseInterface();
    }
    KeyboardTurn(const KeyboardTurn&) = delete;
    KeyboardTurn& operator=(const KeyboardTurn&) = delete;
    bool Held() const { return held_; }

private:
    device::DeviceLink& link_;
    bool held_;
};

std::span<const std::uint8_t> ModeBytes(const std::array<std::uint8_t, device::kStatusBlockSize>& status)
{
    return std::span<const std::uint8_t>(status).subspan(
        device::kStatusModeListOffset, device::kStatusModeListSize);
}

std::string FailureText(device::CommandStatus result)
{
    switch (result) {
    case device::kCommandStatusFF:
        return "refused with status 0xFF";
    case device::kCommandStatusFE:
        return "refused with status 0xFE";
    case device::kCommandBusy:
        return "another program kept it busy";
    case device::kCommandWriteFailed:
        return "a request could not be written";
    default:
        return "no answer";
    }
}

} // namespace

SdkKeyboard::SdkKeyboard(device::DeviceLink& link, std::vector<LedSlot> leds, int framesPerSecond)
    : link_(link)
    , leds_(std::move(leds))
    , frames_([this](const KeyColourPage& frame) { return WriteFrame(frame); }, framesPerSecond)
{
}

SdkKeyboard::~SdkKeyboard()
{
    Stop();
}

void SdkKeyboard::SeedColours(const KeyColourPage& page)
{
    std::lock_guard lock(mutex_);
    colours_ = page;
}

void SdkKeyboard::OnAttached(std::uint16_t vendorId, std::uint16_t productId, std::string location)
{
    std::lock_guard lock(mutex_);
    vendorId_ = vendorId;
    productId_ = productId;
    location_ = std::move(location);
    attached_.store(true);
    // The keyboard may hold anything now: the client's next frame is written whatever it is,
    // and a frame kept meanwhile goes at once.
    frames_.ForgetLastFrame();
    frames_.Resume();
}

void SdkKeyboard::OnRemoved()
{
    attached_.store(false);
}

void SdkKeyboard::Stop()
{
    frames_.Stop();
}

std::uint32_t SdkKeyboard::ControllerCount()
{
    return attached_.load() && link_.KeyboardConnected() ? 1 : 0;
}

bool SdkKeyboard::ReadActive(ActiveLighting& active)
{
    if (!link_.KeyboardConnected() || device::CmdGetStatus(link_, active.status) != device::kCommandOk)
        return false;
    active.profile = active.status[device::kStatusActiveProfileOffset];
    if (active.profile >= device::kProfileCount)
        return false;
    return device::ReadLightingRecord(link_, active.profile, active.record) == device::kCommandOk;
}

std::optional<ControllerDescription> SdkKeyboard::Describe()
{
    ActiveLighting active;
    {
        const KeyboardTurn turn(link_);
        if (!turn.Held() || !ReadActive(active))
            return std::nullopt;
    }
    KeyboardFacts facts;
    facts.firmware = std::uint16_t(
        active.status[device::kStatusFirmwareOffset] | active.status[device::kStatusFirmwareOffset + 1] << 8);
    facts.modeCodes = ModeBytes(active.status);
    lighting::DecodeLightingRecord(active.record, facts.state);
    {
        std::lock_guard lock(mutex_);
        facts.vendorId = vendorId_;
        facts.productId = productId_;
        facts.location = location_;
        facts.page = colours_;
    }
    return DescribeKeyboard(facts, leds_);
}

bool SdkKeyboard::WriteMode(std::int32_t modeIndex, const ModeData* request, bool withBrightness)
{
    const KeyboardTurn turn(link_);
    ActiveLighting active;
    if (!turn.Held() || !ReadActive(active))
        return false;
    const std::vector<std::uint8_t> codes = ServedModeCodes(ModeBytes(active.status));
    std::uint8_t code = lighting::kUserMode;
    if (request) {
        if (modeIndex < 0 || std::size_t(modeIndex) >= codes.size())
            return false;
        code = codes[std::size_t(modeIndex)];
    } else if (std::find(codes.begin(), codes.end(), code) == codes.end()) {
        return false;
    }
    lighting::LightingState state;
    lighting::DecodeLightingRecord(active.record, state);
    const lighting::LightingWrites writes = request ? ApplyModeRequest(state, code, *request, withBrightness)
        : state.mode != code                        ? lighting::SelectMode(state, code)
                                                    : lighting::LightingWrites {};
    return lighting::SendParamWrites(link_, active.profile, writes) == device::kCommandOk;
}

bool SdkKeyboard::UpdateMode(std::int32_t modeIndex, const ModeData& mode, bool withBrightness)
{
    return WriteMode(modeIndex, &mode, withBrightness);
}

bool SdkKeyboard::SetCustomMode()
{
    if (!WriteMode(0, nullptr, false))
        return false;
    // The per-key mode shows the page: it gets the colours clients see, and a frame that
    // waited for the mode goes now.
    std::lock_guard lock(mutex_);
    frames_.Submit(colours_);
    frames_.Resume();
    return true;
}

void SdkKeyboard::SetLedColours(std::size_t first, std::span<const Rgb> colours)
{
    if (first >= leds_.size() || colours.empty())
        return;
    std::lock_guard lock(mutex_);
    for (std::size_t i = first; i < leds_.size() && i - first < colours.size(); ++i) {
        const Rgb& c = colours[i - first];
        const std::size_t at = std::size_t(leds_[i].slot) * device::kKeyColourBytesPerKey;
        colours_[at] = c.red;
        colours_[at + 1] = c.green;
        colours_[at + 2] = c.blue;
    }
    frames_.Submit(colours_);
}

FrameTally SdkKeyboard::Tally() const
{
    const FrameStats stats = FrameStatistics();
    return { stats.framesIn, stats.framesWritten, stats.transactions };
}

std::vector<Rgb> SdkKeyboard::LedColours()
{
    std::vector<Rgb> colours;
    colours.reserve(leds_.size());
    std::lock_guard lock(mutex_);
    for (const LedSlot& led : leds_) {
        const std::size_t at = std::size_t(led.slot) * device::kKeyColourBytesPerKey;
        colours.push_back({ colours_[at], colours_[at + 1], colours_[at + 2] });
    }
    return colours;
}

SdkKeyboard::FrameStats SdkKeyboard::FrameStatistics() const
{
    const FrameCoalescer::Counts counts = frames_.GetCounts();
    FrameStats stats;
    stats.framesIn = counts.submitted;
    stats.framesUnchanged = counts.unchanged;
    stats.framesWritten = framesWritten_.load();
    stats.transactions = transactions_.load();
    stats.chunksWritten = chunksWritten_.load();
    stats.failedWrites = failedWrites_.load();
    return stats;
}

bool SdkKeyboard::ActiveMode(int profile, std::uint8_t& mode)
{
    const std::size_t at = std::size_t(profile) * device::kLightingRecordSize + lighting::RecordOffset::Mode;
    if (link_.Known().Read(device::KnownMemory::Area::Parameters, at, std::span(&mode, 1)))
        return true;
    lighting::LightingRecord record {};
    if (device::ReadLightingRecord(link_, profile, record) != device::kCommandOk)
        return false;
    mode = record[lighting::RecordOffset::Mode];
    return true;
}

FrameCoalescer::Outcome SdkKeyboard::WriteFrame(const KeyColourPage& frame)
{
    using Outcome = FrameCoalescer::Outcome;
    // Kept until the keyboard is back (OnAttached resumes it).
    if (!link_.KeyboardConnected())
        return Outcome::Waiting;
    const KeyboardTurn turn(link_);
    std::array<std::uint8_t, device::kStatusBlockSize> status {};
    if (!turn.Held() || device::CmdGetStatus(link_, status) != device::kCommandOk)
        return Outcome::Failed;
    const int profile = status[device::kStatusActiveProfileOffset];
    std::uint8_t mode = 0;
    if (profile >= device::kProfileCount || !ActiveMode(profile, mode))
        return Outcome::Failed;
    if (mode != lighting::kUserMode)
        return Outcome::Waiting;
    lighting::ColourChunks sent;
    const device::CommandStatus result
        = lighting::SendKeyColourChunks(link_, profile, frame, lighting::ColourChunks().set(), &sent);
    if (sent.any()) {
        transactions_.fetch_add(1);
        chunksWritten_.fetch_add(sent.count());
    }
    if (result != device::kCommandOk) {
        failedWrites_.fetch_add(1);
        if (!std::exchange(failing_, true) && failureLog_)
            failureLog_("key colours: the keyboard did not take a frame (" + FailureText(result)
                + "); its chunks are written again at the next turn");
        return Outcome::Failed;
    }
    failing_ = false;
    if (sent.any())
        framesWritten_.fetch_add(1);
    return Outcome::Written;
}

} // namespace vexlo::sdk
