// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sdk/ControllerData.h"

namespace vexlo::sdk {

// What the server serves: controller 0, the keyboard. The server's loop calls the calls
// that return at once; Describe, UpdateMode and SetCustomMode run on its worker.
class ControllerSource {
public:
    virtual ~ControllerSource() = default;

    // 1 while the keyboard is attached, else 0.
    virtual std::uint32_t ControllerCount() = 0;
    // The controller as it is now (read from the keyboard; blocks for the exchanges);
    // nullopt when it cannot be read.
    virtual std::optional<ControllerDescription> Describe() = 0;
    // Makes mode modeIndex (of Describe's list) the keyboard's, with the request's values.
    // Blocks for the writes. Returns false when the index names no mode or the keyboard
    // failed.
    virtual bool UpdateMode(std::int32_t modeIndex, const ModeData& mode, bool withBrightness) = 0;
    // Selects the per-key mode. Returns false when the keyboard offers none or failed.
    virtual bool SetCustomMode() = 0;
    // Colours for the LEDs from first on (those past the last LED are ignored). Returns at
    // once: the keyboard is written at the frame rate.
    virtual void SetLedColours(std::size_t first, std::span<const Rgb> colours) = 0;
    // The colours clients gave the LEDs (or the ones they start from), one per LED, in LED
    // order. Returns at once.
    virtual std::vector<Rgb> LedColours() = 0;
};

} // namespace vexlo::sdk
