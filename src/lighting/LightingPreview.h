// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "lighting/KeyboardView.h"
#include "lighting/LightingRecord.h"
#include "lighting/WaveMasks.h"

#include <array>
#include <cstdint>
#include <random>

namespace vexlo::lighting {

// The colour overlay of one key button (drawn with blend 50 when on).
struct KeyOverlay {
    Colour colour = 0;
    bool on = false;

    bool operator==(const KeyOverlay&) const = default;
};

// Overlays of every key button, by button index (KeyButtons()).
using KeyOverlays = std::array<KeyOverlay, kKeyButtonCount>;

inline constexpr int kPreviewPeriodMs = 50;
inline constexpr std::uint8_t kFullLevel = 255;

// One fading step of a level: at least 128 minus a; 64..127 minus b; 32..63 minus 10;
// 17..31 minus 5; 1..16 minus 1; 0 stays 0.
std::uint8_t FadeStep(std::uint8_t level, std::uint8_t a, std::uint8_t b);

// Forward: phase + step, minus period when the sum reaches period; backward: phase - step,
// plus period when it falls below 0.
int AdvancePhase(bool forward, int phase, int step, int period);

// Each of red, green and blue times level / 255, truncated.
Colour ScaleColour(Colour colour, std::uint8_t level);

// What a step did to the overlays.
enum class PreviewResult {
    Painted, // some overlays were set
    Cleared, // every key button's colours were cleared (the caller also unchecks them)
    Unchanged, // user mode: the painted user colours stay
};

// The on-screen imitation of the keyboard's lighting effect, one step per 50 ms while the
// lighting panel is on. Pure: it reads the lighting state and sets key overlays; brightness
// and speed are not imitated. Random colours come from one generator seeded at construction.
class LightingPreview {
public:
    explicit LightingPreview(std::uint32_t seed = std::random_device {}());

    // The next step starts the animation afresh (mode changes call this).
    void RestartPreview() { restartPending_ = true; }

    // Runs the step routine of state.mode on overlays; keys the routine does not paint keep
    // their overlay.
    PreviewResult Step(const LightingState& state, KeyOverlays& overlays);

    // The phase counter of codes 1, 2, 3, 4, 5, 12 and 18 (0 for other codes).
    int Phase(std::uint8_t code) const;
    void SetPhase(std::uint8_t code, int phase);

private:
    struct Levels {
        std::array<std::uint8_t, kColourSlots> level {};
        std::array<std::uint8_t, kColourSlots> colourIndex {};
    };

    void Reset();
    void StepColumnWave(const LightingState& state, KeyOverlays& overlays);
    void StepPulse(const LightingState& state, KeyOverlays& overlays);
    void StepChase(const LightingState& state, KeyOverlays& overlays);
    void StepBreathing(const LightingState& state, KeyOverlays& overlays);
    void StepStatic(const LightingState& state, KeyOverlays& overlays);
    void StepSparkle(const LightingState& state, KeyOverlays& overlays);
    void StepRainbowKeys(KeyOverlays& overlays);
    void StepRainbowRows(const LightingState& state, KeyOverlays& overlays);
    void StepBouncingRipple(const LightingState& state, KeyOverlays& overlays);
    void StepScriptedShow(const LightingState& state, KeyOverlays& overlays);
    void StepRain(const LightingState& state, KeyOverlays& overlays);
    void StepCornerRipple(const LightingState& state, KeyOverlays& overlays);
    void StepRings(const LightingState& state, KeyOverlays& overlays);

    std::uint8_t RandomColourIndex();
    void Light(Levels& levels, int button, bool multicolour, std::uint8_t colourIndex);
    void Hits(const WaveMasks& masks, Levels& levels, bool multicolour);
    void DrawLevels(Levels& levels, const LightingState& state, std::uint8_t a, std::uint8_t b,
        KeyOverlays& overlays) const;

    std::mt19937 random_;
    bool restartPending_ = true;
    std::array<int, 21> phases_ {}; // by mode code

    Levels sparkleRain_; // codes 10 and 15
    Levels ripple_; // code 13
    Levels show_; // code 14
    Levels corner_; // code 16
    WaveMasks rippleMasks_;
    WaveMasks showMasks_;
    WaveMasks rainMasks_;
    WaveMasks cornerMasks_;

    int sparklePosition_ = 0;
    bool keyPhasesStarted_ = false; // code 11
    std::array<int, kLedOrderCount> keyPhases_ {}; // by LedOrder position
    bool rippleStarted_ = false; // code 13
    int showStage_ = 0; // code 14
    int showStep_ = 0;
    std::uint8_t showColour_ = 0;
    int rainStart_ = 0; // code 15
};

} // namespace vexlo::lighting
