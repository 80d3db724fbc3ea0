// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "device/CommandStatus.h"
#include "device/Commands.h"
#include "lighting/LightingRecord.h"
#include "sdk/ControllerSource.h"
#include "sdk/FrameCoalescer.h"
#include "sdk/KeyboardController.h"
#include "sdk/StreamReport.h"

namespace vexlo::device {
class DeviceLink;
}

namespace vexlo::sdk {

// The keyboard behind the link as controller 0. Every operation reads the active profile
// and its lighting record anew (the window or the keyboard's own keys may have changed
// them), and writes through the window's lighting code: mode writes as one transaction,
// key colours as frames at most framesPerSecond times a second. A frame equal to the one
// before costs nothing; a frame writes only the 54-byte chunks the keyboard is not known to
// hold (DeviceLink::Known, forgotten on attach and when another program wrote); frames wait
// while the active profile is not in the per-key mode. The keyboard is held for one
// read-and-write at a time, never between frames, so the window and vexloctl take their
// turns in between.
class SdkKeyboard : public ControllerSource, public FrameCounter {
public:
    SdkKeyboard(device::DeviceLink& link, std::vector<LedSlot> leds, int framesPerSecond);
    ~SdkKeyboard() override;

    // The key colours clients start from (what the window last painted), before any frame.
    void SeedColours(const KeyColourPage& page);
    // The keyboard's ids and place, taken on each attach (on the presence thread). Clients
    // are served the keyboard from its attach until OnRemoved, and only while the link has
    // it: the presence monitor's first probe opens the keyboard for a moment before that, and
    // a controller seen then would be gone again before a client's request reached it.
    void OnAttached(std::uint16_t vendorId, std::uint16_t productId, std::string location);
    void OnRemoved();
    // Writes the frame still waiting and stops writing frames.
    void Stop();
    FrameCoalescer::Counts FrameCounts() const { return frames_.GetCounts(); }
    FrameTally Tally() const override;

    // What the frame writer did since the start; any thread.
    struct FrameStats {
        std::uint64_t framesIn = 0; // frames clients submitted (unchanged ones included)
        std::uint64_t framesUnchanged = 0; // equal to the frame before: nothing done
        std::uint64_t framesWritten = 0; // frames that took a transaction which succeeded
        std::uint64_t transactions = 0; // CMD_BEGIN..CMD_END transactions of frames
        std::uint64_t chunksWritten = 0; // CMD_WRITE_KEY_COLOURS of frames
        std::uint64_t failedWrites = 0; // transactions that failed (written again next turn)
    };
    FrameStats FrameStatistics() const;
    // Where a frame the keyboard did not take is told (once until a frame succeeds again);
    // called on the frame writer's thread. Set it before the first frame.
    void SetFailureLog(std::function<void(std::string_view)> log) { failureLog_ = std::move(log); }

    std::uint32_t ControllerCount() override;
    std::optional<ControllerDescription> Describe() override;
    bool UpdateMode(std::int32_t modeIndex, const ModeData& mode, bool withBrightness) override;
    bool SetCustomMode() override;
    void SetLedColours(std::size_t first, std::span<const Rgb> colours) override;
    std::vector<Rgb> LedColours() override;

private:
    struct ActiveLighting {
        std::array<std::uint8_t, device::kStatusBlockSize> status {};
        int profile = 0;
        lighting::LightingRecord record {};
    };
    // Reads the status block and the active profile's record (the keyboard is held).
    bool ReadActive(ActiveLighting& active);
    // Writes mode modeIndex with request's values, or selects the per-key mode (no request).
    bool WriteMode(std::int32_t modeIndex, const ModeData* request, bool withBrightness);
    FrameCoalescer::Outcome WriteFrame(const KeyColourPage& frame);
    // The mode of profile's lighting record: known, or read (the keyboard is held).
    bool ActiveMode(int profile, std::uint8_t& mode);

    device::DeviceLink& link_;
    const std::vector<LedSlot> leds_;
    std::mutex mutex_;
    KeyColourPage colours_ {};
    std::uint16_t vendorId_ = 0;
    std::uint16_t productId_ = 0;
    std::string location_;
    std::atomic<bool> attached_ { false };
    std::function<void(std::string_view)> failureLog_;
    // Written by the frame writer only.
    std::atomic<std::uint64_t> framesWritten_ { 0 };
    std::atomic<std::uint64_t> transactions_ { 0 };
    std::atomic<std::uint64_t> chunksWritten_ { 0 };
    std::atomic<std::uint64_t> failedWrites_ { 0 };
    bool failing_ = false;
    FrameCoalescer frames_;
};

} // namespace vexlo::sdk
