// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/ImageDelta.h"

#include <algorithm>
#include <cstring>

namespace vexlo::session {

namespace {

// Keeps the difference between two configuration images so that it can be written over an image in
// either direction. Between compares the image block piece by piece, then the key path slots, then
// the macro list; Revert and Reapply both run Apply, which picks the before or the after side.
// Slots go through PutSlot because the image holds a byte total that must follow each slot's
// length: at a total of 100, replacing length 10 by 4 gives 94. Apply writes just the recorded
// places, so the image must stand at the delta's other side.
void PutSlot(profiles::ConfigImage& image, int globalEntry, const profiles::KeyPathSlot& slot)
{
    profiles::KeyPathSlot& held = image.keyPaths[std::size_t(globalEntry)];
    image.keyPathBytes = image.keyPathBytes - held.length + slot.length;
    held = slot;
}

} // namespace

ImageDelta ImageDelta::Between(const profiles::ConfigImage& before, const profiles::ConfigImage& after)
{
    ImageDelta delta;
    // Without a block on both sides no pieces are recorded, but slots and macros are still
    // compared.
    if (before.hasImage() && after.hasImage()) {
        for (std::size_t offset = 0; offset < profiles::kImageBlockSize; offset += kPieceSize) {
            // Whole pieces are compared up to the end, which relies on the block size being a
            // multiple of kPieceSize.
            if (std::memcmp(before.image.data() + offset, after.image.data() + offset, kPieceSize) == 0)
                continue;
            PieceChange change;
            change.index = std::uint32_t(offset / kPieceSize);
            std::memcpy(change.before.data(), before.image.data() + offset, kPieceSize);
            std::memcpy(change.after.data(), after.image.data() + offset, kPieceSize);
            delta.pieces_.push_back(change);
        }
    }
    for (int entry = 0; entry < profiles::kTotalEntries; ++entry) {
        const profiles::KeyPathSlot& was = before.keyPaths[std::size_t(entry)];
        const profiles::KeyPathSlot& is = after.keyPaths[std::size_t(entry)];
        if (!(was == is))
            delta.slots_.push_back({ entry, was, is });
    }

    const auto& a = before.macros;
    const auto& b = after.macros;
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    std::size_t tail = 0;
    // The tail stops where the head ended, so no macro is counted twice: from A A to A A A the
    // head is 2 and the tail 0, leaving one A inserted at 2.
    while (
        tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    // The head reaches both ends only when the lists are equal. From A B C to A X C, head and tail
    // are 1, so B and X are kept at position 1.
    if (head != a.size() || head != b.size()) {
        delta.macrosChanged_ = true;
        delta.macroAt_ = head;
        delta.macrosBefore_.assign(a.begin() + std::ptrdiff_t(head), a.end() - std::ptrdiff_t(tail));
        delta.macrosAfter_.assign(b.begin() + std::ptrdiff_t(head), b.end() - std::ptrdiff_t(tail));
    }
    return delta;
}

void ImageDelta::Revert(profiles::ConfigImage& image) const
{
    Apply(image, false);
}

void ImageDelta::Reapply(profiles::ConfigImage& image) const
{
    Apply(image, true);
}

void ImageDelta::Apply(profiles::ConfigImage& image, bool forward) const
{
    if (image.hasImage()) {
        for (const PieceChange& change : pieces_) {
            const Piece& bytes = forward ? change.after : change.before;
            std::memcpy(
                image.image.data() + std::size_t(change.index) * kPieceSize, bytes.data(), kPieceSize);
        }
    }
    for (const SlotChange& change : slots_)
        PutSlot(image, change.globalEntry, forward ? change.after : change.before);
    if (!macrosChanged_)
        return;
    const auto& from = forward ? macrosBefore_ : macrosAfter_;
    const auto& to = forward ? macrosAfter_ : macrosBefore_;
    auto& list = image.macros;
    // Both limits keep the erase inside the list even when it is shorter than the one recorded.
    const std::size_t at = std::min(macroAt_, list.size());
    const std::size_t removed = std::min(from.size(), list.size() - at);
    list.erase(list.begin() + std::ptrdiff_t(at), list.begin() + std::ptrdiff_t(at + removed));
    list.insert(list.begin() + std::ptrdiff_t(at), to.begin(), to.end());
}

} // namespace vexlo::session
