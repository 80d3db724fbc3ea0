// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "profiles/ConfigImage.h"

namespace vexlo::session {

// What one staged edit changed in a configuration image: the 16-byte pieces of the image
// block that differ (header, device block, key entries), the text slots that differ, and the
// one run of the macro list that differs. It keeps both sides of each change only, never a
// copy of the whole image, so an undo history stays small.
class ImageDelta {
public:
    // The changes that turn `before` into `after`. The caller holds both images' CfgLock.
    static ImageDelta Between(const profiles::ConfigImage& before, const profiles::ConfigImage& after);

    bool Empty() const { return pieces_.empty() && slots_.empty() && !macrosChanged_; }
    // The image goes back to `before` (Revert) or forward to `after` (Reapply). keyPathBytes
    // follows the slots. The caller holds the image's CfgLock; an image without its block
    // takes the slot and macro changes only.
    void Revert(profiles::ConfigImage& image) const;
    void Reapply(profiles::ConfigImage& image) const;

    // Whether the macro list differs.
    bool MacrosChanged() const { return macrosChanged_; }

private:
    static constexpr std::size_t kPieceSize = profiles::kEntrySize;
    using Piece = std::array<std::uint8_t, kPieceSize>;

    struct PieceChange {
        std::uint32_t index = 0; // piece number: byte offset / 16
        Piece before {};
        Piece after {};
    };
    struct SlotChange {
        int globalEntry = 0;
        profiles::KeyPathSlot before;
        profiles::KeyPathSlot after;
    };

    void Apply(profiles::ConfigImage& image, bool forward) const;

    std::vector<PieceChange> pieces_;
    std::vector<SlotChange> slots_;
    // The macro list differs in the run [macroAt_, macroAt_ + size): macrosBefore_ there
    // before, macrosAfter_ after; what lies before and after the run is the same.
    bool macrosChanged_ = false;
    std::size_t macroAt_ = 0;
    std::vector<macros::MacroRecord> macrosBefore_;
    std::vector<macros::MacroRecord> macrosAfter_;
};

} // namespace vexlo::session
