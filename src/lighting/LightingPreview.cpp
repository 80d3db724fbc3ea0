// SPDX-License-Identifier: GPL-3.0-or-later

#include "lighting/LightingPreview.h"

#include "lighting/PreviewTables.h"

namespace vexlo::lighting {

namespace {

// Computes one picture of the lighting effect per Step call and writes it into the caller's key
// overlays. Step first carries out a pending restart, then runs the routine of the mode code.
// Phase-driven routines advance a counter and use it, plus an offset per column, row, key or ring,
// to look up colours or levels in tables. Level-driven routines raise keys to full level through
// Light or Hits and end with DrawLevels, which fades and paints them. Step must be called at a
// steady rate, as nothing here measures time.
constexpr int kRainbowPeriod = 192;
constexpr int kBreath96Period = 96;
constexpr int kBreath128Period = 128;
constexpr int kPulsePeriod = 128;
// A mask column has one bit per row, bit 0 at the top. Hits stops at kWaveRows, so a front on this
// bit is tracked but lights no key.
constexpr std::uint8_t kBottomRowBit = 1u << 6; // the row just below the grid
constexpr std::uint8_t kTopRowBit = 1u << 0;
constexpr int kRippleColumn = 8; // code 13
constexpr int kRainSeedColumn = 9; // code 15
constexpr int kCornerColumn = 1; // code 16
constexpr int kCornerBounceColumn = kWaveColumns - 1;
constexpr int kSparklesPerStep = 3;
constexpr int kKeyPhaseStep = 33; // code 11
constexpr int kSweepLastRow = kSweepRows - 1;
constexpr int kPathLastStep = 30;

// Mode codes.
enum : std::uint8_t {
    kColumnWave = 1,
    kPulse = 2,
    kChase = 3,
    kRainbowAll = 4,
    kBreathing = 5,
    kStatic = 6,
    kSparkle = 10,
    kRainbowKeys = 11,
    kRainbowRows = 12,
    kBouncingRipple = 13,
    kScriptedShow = 14,
    kRain = 15,
    kCornerRipple = 16,
    kRings = 18,
    kUser = 20,
};

// Colour index n of each ring of the static multicolour picture (code 6).
constexpr std::array<int, kRingCount> kStaticRingColours
    = { 135, 120, 105, 90, 75, 60, 45, 30, 15, 170, 155, 140 };

// C++ gives % the sign of the dividend, so the period is added and the sum reduced again: Mod(-1,
// 128) is 127.
int Mod(int value, int period)
{
    return ((value % period) + period) % period;
}

bool Forward(const LightingState& state)
{
    return state.direction != 0;
}

// A negative index means that a table position has no button, so the tables can be walked without
// checking for gaps.
void Paint(KeyOverlays& overlays, int button, Colour colour)
{
    if (button >= 0)
        overlays[std::size_t(button)] = KeyOverlay { colour, true };
}

void Clear(KeyOverlays& overlays)
{
    overlays.fill(KeyOverlay {});
}

template <typename ColourOfColumn> void PaintColumns(KeyOverlays& overlays, ColourOfColumn colourOf)
{
    const auto& grid = PreviewKeys().WaveGrid;
    for (int c = 0; c < kWaveColumns; ++c) {
        const Colour colour = colourOf(c);
        for (int r = 0; r < kWaveRows; ++r)
            Paint(overlays, grid[std::size_t(r)][std::size_t(c)], colour);
    }
}

void PaintGrid(KeyOverlays& overlays, Colour colour)
{
    PaintColumns(overlays, [colour](int) { return colour; });
}

} // namespace

// The band is chosen by the level before the step. With a = 20 and b = 16, 255 takes 32 steps to
// reach 0, the last 16 of them by ones. Keep a at or below 128 and b at or below 64, or the
// subtraction wraps round.
std::uint8_t FadeStep(std::uint8_t level, std::uint8_t a, std::uint8_t b)
{
    if (level >= 128)
        return std::uint8_t(level - a);
    if (level >= 64)
        return std::uint8_t(level - b);
    if (level >= 32)
        return std::uint8_t(level - 10);
    if (level >= 17)
        return std::uint8_t(level - 5);
    if (level >= 1)
        return std::uint8_t(level - 1);
    return 0;
}

// Corrects only once, so phase must start within 0..period-1 and step must not exceed period. With
// period 192 and step 9, 190 goes forward to 7 and 3 goes backward to 186.
int AdvancePhase(bool forward, int phase, int step, int period)
{
    if (forward) {
        phase += step;
        return phase >= period ? phase - period : phase;
    }
    phase -= step;
    return phase < 0 ? phase + period : phase;
}

Colour ScaleColour(Colour colour, std::uint8_t level)
{
    // The product is an int, so it does not overflow, and dividing last keeps precision: 200 at
    // level 128 gives 25600 / 255 = 100.
    const auto scale = [level](std::uint8_t channel) { return std::uint8_t(channel * level / 255); };
    return MakeColour(scale(RedOf(colour)), scale(GreenOf(colour)), scale(BlueOf(colour)));
}

LightingPreview::LightingPreview(std::uint32_t seed)
    : random_(seed)
{
}

int LightingPreview::Phase(std::uint8_t code) const
{
    return code < phases_.size() ? phases_[code] : 0;
}

void LightingPreview::SetPhase(std::uint8_t code, int phase)
{
    if (code < phases_.size())
        phases_[code] = phase;
}

// Restarts the show, empties the sparkle, rain and corner levels and plants the first bit in the
// rain and corner masks. phases_, sparklePosition_ and the state of codes 11 and 13 stay, so those
// effects go on from where they stopped.
void LightingPreview::Reset()
{
    showStage_ = 0;
    showStep_ = 0;
    showColour_ = 0;
    sparkleRain_ = {};
    corner_ = {};
    rainMasks_.Clear();
    rainMasks_.SetAll(kRainSeedColumn, kBottomRowBit);
    cornerMasks_.Clear();
    cornerMasks_.SetAll(kCornerColumn, kTopRowBit);
    rainStart_ = 0;
}

PreviewResult LightingPreview::Step(const LightingState& state, KeyOverlays& overlays)
{
    if (restartPending_) {
        Reset();
        restartPending_ = false;
    }
    switch (state.mode) {
    case kColumnWave:
        StepColumnWave(state, overlays);
        break;
    case kPulse:
        StepPulse(state, overlays);
        break;
    case kChase:
        StepChase(state, overlays);
        break;
    case kRainbowAll: {
        int& phase = phases_[kRainbowAll];
        phase = AdvancePhase(Forward(state), phase, 2, kRainbowPeriod);
        PaintGrid(overlays, Rainbow192[std::size_t(Mod(phase, kRainbowPeriod))]);
        break;
    }
    case kBreathing:
        StepBreathing(state, overlays);
        break;
    case kStatic:
        StepStatic(state, overlays);
        break;
    case kSparkle:
        StepSparkle(state, overlays);
        break;
    case kRainbowKeys:
        StepRainbowKeys(overlays);
        break;
    case kRainbowRows:
        StepRainbowRows(state, overlays);
        break;
    case kBouncingRipple:
        StepBouncingRipple(state, overlays);
        break;
    case kScriptedShow:
        StepScriptedShow(state, overlays);
        break;
    case kRain:
        StepRain(state, overlays);
        break;
    case kCornerRipple:
        StepCornerRipple(state, overlays);
        break;
    case kRings:
        StepRings(state, overlays);
        break;
    case kUser:
        return PreviewResult::Unchanged;
    default: // 7, 8, 9, 17 and codes without a picture
        Clear(overlays);
        return PreviewResult::Cleared;
    }
    return PreviewResult::Painted;
}

// The phase step equals the offset between columns, so the picture moves one column per step:
// going forward, column c takes the entry that column c + 1 had before.
void LightingPreview::StepColumnWave(const LightingState& state, KeyOverlays& overlays)
{
    int& phase = phases_[kColumnWave];
    if (state.multicolour) {
        phase = AdvancePhase(Forward(state), phase, 9, kRainbowPeriod);
        PaintColumns(
            overlays, [phase](int c) { return Rainbow192[std::size_t(Mod(phase + 9 * c, kRainbowPeriod))]; });
    } else {
        // Both branches share this counter, so after a switch from multicolour it can be above 95.
        // From 185 a forward step gives 192 - 96 = 96, which Mod turns into entry 0 for column 0.
        phase = AdvancePhase(Forward(state), phase, 7, kBreath96Period);
        PaintColumns(overlays, [&state, phase](int c) {
            return ScaleColour(state.colour, Breath96[std::size_t(Mod(phase + 7 * c, kBreath96Period))]);
        });
    }
}

void LightingPreview::StepPulse(const LightingState& state, KeyOverlays& overlays)
{
    int& phase = phases_[kPulse];
    if (state.multicolour) {
        phase = AdvancePhase(Forward(state), phase, 4, kRainbowPeriod);
        PaintColumns(
            overlays, [phase](int c) { return Rainbow192[std::size_t(Mod(phase + 5 * c, kRainbowPeriod))]; });
    } else {
        // The counter rises in both directions, so a key goes through Pulse128 in the same order;
        // the direction only flips the column offset. At phase 4, column 0 reads entry 9 forward
        // and 127 backward.
        phase = AdvancePhase(true, phase, 4, kPulsePeriod);
        const int sign = Forward(state) ? 1 : -1;
        PaintColumns(overlays, [&state, phase, sign](int c) {
            return ScaleColour(
                state.colour, Pulse128[std::size_t(Mod(phase + sign * 5 * (c + 1), kPulsePeriod))]);
        });
    }
}

// Offsets follow the position in LedOrder instead of the column, so the colours run from key to
// key along that list.
void LightingPreview::StepChase(const LightingState& state, KeyOverlays& overlays)
{
    int& phase = phases_[kChase];
    const auto& order = PreviewKeys().LedOrder;
    if (state.multicolour) {
        phase = AdvancePhase(Forward(state), phase, 4, kRainbowPeriod);
        for (int i = 0; i < kLedOrderCount; ++i)
            Paint(
                overlays, order[std::size_t(i)], Rainbow192[std::size_t(Mod(phase + 5 * i, kRainbowPeriod))]);
    } else {
        phase = AdvancePhase(Forward(state), phase, 4, kBreath96Period);
        for (int i = 0; i < kLedOrderCount; ++i) {
            const std::uint8_t level = Breath96[std::size_t(Mod(phase + 5 * i, kBreath96Period))];
            Paint(overlays, order[std::size_t(i)], ScaleColour(state.colour, level));
        }
    }
}

void LightingPreview::StepBreathing(const LightingState& state, KeyOverlays& overlays)
{
    int& phase = phases_[kBreathing];
    phase = AdvancePhase(true, phase, 2, kBreath128Period);
    const std::uint8_t level = Breath128[std::size_t(Mod(phase, kBreath128Period))];
    // In multicolour the column hues stand still and only the level changes. 7 * c is used without
    // Mod, which holds for up to 28 columns, as 7 * 27 = 189.
    if (state.multicolour)
        PaintColumns(overlays, [level](int c) { return ScaleColour(Rainbow192[std::size_t(7 * c)], level); });
    else
        PaintGrid(overlays, ScaleColour(state.colour, level));
}

void LightingPreview::StepStatic(const LightingState& state, KeyOverlays& overlays)
{
    if (!state.multicolour) {
        PaintGrid(overlays, state.colour);
        return;
    }
    const auto& rings = PreviewKeys().RingTable;
    for (std::size_t g = 0; g < rings.size(); ++g) {
        for (int button : rings[g])
            Paint(overlays, button, Rainbow192[std::size_t(kStaticRingColours[g])]);
    }
}

std::uint8_t LightingPreview::RandomColourIndex()
{
    return std::uint8_t(random_() % 255);
}

// Stores the colour index only in multicolour mode, so a single-colour step leaves the key's old
// index in place.
void LightingPreview::Light(Levels& levels, int button, bool multicolour, std::uint8_t colourIndex)
{
    if (button < 0)
        return;
    const std::uint8_t slot = PreviewKeys().SlotOfButton[std::size_t(button)];
    levels.level[slot] = kFullLevel;
    if (multicolour)
        levels.colourIndex[slot] = colourIndex;
}

// Lights the keys under the set bits, with a new random colour per hit in multicolour mode. It
// does not move the masks, so callers run it before Propagate or Fall to show the current front.
void LightingPreview::Hits(const WaveMasks& masks, Levels& levels, bool multicolour)
{
    const auto& keys = PreviewKeys();
    for (int c = 0; c < kWaveColumns; ++c) {
        const std::uint8_t bits = masks.ColumnOr(c);
        if (bits == 0)
            continue;
        for (int r = 0; r < kWaveRows; ++r) {
            const int button = keys.WaveGrid[std::size_t(r)][std::size_t(c)];
            if ((bits >> r & 1) == 0 || button < 0)
                continue;
            const std::uint8_t slot = keys.SlotOfButton[std::size_t(button)];
            if (slot >= kColourSlots)
                continue;
            levels.level[slot] = kFullLevel;
            if (multicolour)
                levels.colourIndex[slot] = RandomColourIndex();
        }
    }
}

// Fades before painting, so with a = 20 a key lit in this step appears at 235, not 255. A key at
// level 0 is painted black with its overlay on. Single-colour mode uses the current state.colour,
// so a colour change also reaches keys that are already fading.
void LightingPreview::DrawLevels(
    Levels& levels, const LightingState& state, std::uint8_t a, std::uint8_t b, KeyOverlays& overlays) const
{
    const auto& keys = PreviewKeys();
    const auto draw = [&](int button) {
        if (button < 0)
            return;
        const std::uint8_t slot = keys.SlotOfButton[std::size_t(button)];
        const std::uint8_t level = FadeStep(levels.level[slot], a, b);
        levels.level[slot] = level;
        const Colour colour = state.multicolour ? RandomColours[levels.colourIndex[slot]] : state.colour;
        Paint(overlays, button, ScaleColour(colour, level));
    };
    // The two lists must not share a slot, or it would fade twice in one step.
    for (const int button : keys.LedOrder)
        draw(button);
    for (const int button : keys.GridOnly)
        draw(button);
}

void LightingPreview::StepSparkle(const LightingState& state, KeyOverlays& overlays)
{
    const auto& keys = PreviewKeys();
    for (int n = 0; n < kSparklesPerStep; ++n) {
        sparklePosition_ = sparklePosition_ + 1 < kLedOrderCount ? sparklePosition_ + 1 : 0;
        const int button = keys.LedOrder[RandomOrder[std::size_t(sparklePosition_)]];
        Light(sparkleRain_, button, state.multicolour, state.multicolour ? RandomColourIndex() : 0);
    }
    DrawLevels(sparkleRain_, state, 20, 16, overlays);
}

void LightingPreview::StepRainbowKeys(KeyOverlays& overlays)
{
    // Runs once per object and sets the starting phases 33 apart: 33, 66, 99, 132, 165, then 198 -
    // 192 = 6. A phase may start at 192, but the 3 added below resets it to 0 before it is used as
    // an index.
    if (!keyPhasesStarted_) {
        int phase = 0;
        for (int& keyPhase : keyPhases_) {
            phase += kKeyPhaseStep;
            if (phase > kRainbowPeriod)
                phase -= kRainbowPeriod;
            keyPhase = phase;
        }
        keyPhasesStarted_ = true;
    }
    const auto& order = PreviewKeys().LedOrder;
    for (std::size_t i = 0; i < keyPhases_.size(); ++i) {
        int& phase = keyPhases_[i];
        phase += 3;
        // 33 and 192 are multiples of 3, so 189 lands exactly on 192 and restarting at 0 keeps the
        // spacing between keys.
        if (phase >= kRainbowPeriod)
            phase = 0;
        Paint(overlays, order[i], Rainbow192[std::size_t(phase)]);
    }
}

void LightingPreview::StepRainbowRows(const LightingState& state, KeyOverlays& overlays)
{
    int& phase = phases_[kRainbowRows];
    phase = AdvancePhase(Forward(state), phase, 3, kRainbowPeriod);
    const auto& grid = PreviewKeys().WaveGrid;
    for (int r = 0; r < kWaveRows; ++r) {
        // 32 per row spreads six rows evenly over the 192 entries, with offsets from 0 to 160.
        const Colour colour = Rainbow192[std::size_t(Mod(phase + 32 * r, kRainbowPeriod))];
        for (int button : grid[std::size_t(r)])
            Paint(overlays, button, colour);
    }
}

void LightingPreview::StepBouncingRipple(const LightingState& state, KeyOverlays& overlays)
{
    if (!rippleStarted_) {
        rippleMasks_.SetAll(kRippleColumn, kBottomRowBit);
        rippleStarted_ = true;
    }
    // Both tests need the column to hold that one bit and no other. They come before Hits, so a
    // renewed front is drawn in the same step.
    const std::uint8_t column = rippleMasks_.ColumnOr(kRippleColumn);
    if (column == kTopRowBit)
        rippleMasks_.AssignAll(kRippleColumn, kTopRowBit);
    else if (column == kBottomRowBit)
        rippleMasks_.SetAll(kRippleColumn, kBottomRowBit);
    Hits(rippleMasks_, ripple_, state.multicolour);
    rippleMasks_.Propagate();
    DrawLevels(ripple_, state, 20, 16, overlays);
}

// Runs through stages 0 to 4 and back to 0, one stage per call. The fade at the end runs in each
// stage, also where nothing is lit, because the waits for L and LCtrl end only once it has brought
// those keys to 0.
void LightingPreview::StepScriptedShow(const LightingState& state, KeyOverlays& overlays)
{
    const auto& keys = PreviewKeys();
    const auto levelOf
        = [&](int button) { return button < 0 ? 0 : show_.level[keys.SlotOfButton[std::size_t(button)]]; };
    switch (showStage_) {
    case 0: // sweep, one row per step
        for (int button : keys.SweepTable[std::size_t(showStep_)]) {
            Light(show_, button, state.multicolour, showColour_);
            // Only real buttons move the index on, and it wraps as a byte: 250 is followed by 5.
            if (state.multicolour && button >= 0)
                showColour_ = std::uint8_t(showColour_ + 11);
        }
        if (++showStep_ > kSweepLastRow) {
            showStage_ = 1;
            showStep_ = 0;
        }
        break;
    case 1: // paths, one pair per step, then wait for L to go dark
        if (showStep_ <= kPathLastStep) {
            for (int button : keys.PathPairs[std::size_t(showStep_ % kPathPairCount)]) {
                Light(show_, button, state.multicolour, showColour_);
                if (state.multicolour && button >= 0)
                    showColour_ = std::uint8_t(showColour_ + 1);
            }
            ++showStep_;
        } else if (levelOf(keys.KeyL) == 0) {
            showStage_ = 2;
        }
        break;
    case 2: { // a ripple starts at I
        for (int r = 0; r < kWaveRows; ++r) {
            for (int c = 0; c < kWaveColumns; ++c) {
                if (keys.WaveGrid[std::size_t(r)][std::size_t(c)] == keys.KeyI)
                    showMasks_.SetAll(c, std::uint8_t(1u << r));
            }
        }
        showStage_ = 3;
        break;
    }
    case 3: // the ripple runs until it reaches LCtrl
        Hits(showMasks_, show_, state.multicolour);
        showMasks_.Propagate();
        // Tested before the fade, so the step in which Hits lights LCtrl is also the one that ends
        // the ripple.
        if (levelOf(keys.KeyLCtrl) != 0)
            showStage_ = 4;
        break;
    default: // wait for LCtrl to go dark, then start over
        // The masks are not read in this stage, so nothing relights LCtrl; with 30 and 20 a full
        // level needs 27 fades to reach 0.
        if (levelOf(keys.KeyLCtrl) == 0) {
            showStage_ = 0;
            showStep_ = 0;
        }
        break;
    }
    DrawLevels(show_, state, 30, 20, overlays);
}

void LightingPreview::StepRain(const LightingState& state, KeyOverlays& overlays)
{
    for (int offset : { 10, 13, 16 })
        rainMasks_.SetAll((rainStart_ + offset) % kWaveColumns, kTopRowBit);
    // The start moves by the last of the three offsets, so this step's third drop column becomes
    // the base for the next three.
    rainStart_ = (rainStart_ + 16) % kWaveColumns;
    Hits(rainMasks_, sparkleRain_, state.multicolour);
    rainMasks_.Fall();
    DrawLevels(sparkleRain_, state, 20, 16, overlays);
}

void LightingPreview::StepCornerRipple(const LightingState& state, KeyOverlays& overlays)
{
    // These tests are not chained with else, because they look at two different columns and both
    // can apply in one step.
    if (cornerMasks_.ColumnOr(kCornerColumn) == kTopRowBit)
        cornerMasks_.AssignAll(kCornerColumn, kTopRowBit);
    if (cornerMasks_.ColumnOr(kCornerBounceColumn) == kBottomRowBit)
        cornerMasks_.SetAll(kCornerBounceColumn, kBottomRowBit);
    Hits(cornerMasks_, corner_, state.multicolour);
    cornerMasks_.Propagate();
    DrawLevels(corner_, state, 20, 16, overlays);
}

void LightingPreview::StepRings(const LightingState& state, KeyOverlays& overlays)
{
    int& phase = phases_[kRings];
    if (Forward(state)) {
        phase += 2;
        if (phase >= kRainbowPeriod)
            phase = 0;
    } else {
        // Going back from 0 gives 192, where AdvancePhase would give 190. Phase can therefore
        // report 192 for code 18; Mod reads it as entry 0.
        phase -= 2;
        if (phase < 0)
            phase = kRainbowPeriod;
    }
    const auto& rings = PreviewKeys().RingTable;
    for (int g = 0; g < kRingCount; ++g) {
        // Neighbouring rings lie 21 entries apart: at phase 0 the ninth uses 189 and the tenth 210
        // - 192 = 18.
        const Colour colour = Rainbow192[std::size_t(Mod(phase + 21 * (g + 1), kRainbowPeriod))];
        for (int button : rings[std::size_t(g)])
            Paint(overlays, button, colour);
    }
}

} // namespace vexlo::lighting
