// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "keys/KeyEntry.h"
#include "macros/MacroRecord.h"
#include "profiles/ProfileFormat.h"

namespace vexlo::profiles {

// The text of one key entry of kind 3 or 6 (a program path, a text to type). length is the
// text's size in bytes with its 16-bit terminator, 0 for an empty slot (no text).
struct KeyPathSlot {
    std::u16string text;
    uint32_t length = 0;

    bool empty() const { return length == 0; }
    friend bool operator==(const KeyPathSlot&, const KeyPathSlot&) = default;
};

// One slot per entry of the image, indexed by the global entry number 512 x table + KeyIndex.
using KeyPathTable = std::array<KeyPathSlot, kTotalEntries>;

// The configuration held in memory: the 32832-byte image block (header, device block, four
// key tables), the macro list and the texts of the text-carrying entries. Every member is
// guarded by CfgLock, which its holder may take again (the upload and the key editor nest it).
// A new image holds an empty profile. Copies take the data only, never the lock; the caller
// of a copy holds the source's CfgLock.
class ConfigImage {
public:
    ConfigImage();
    ConfigImage(const ConfigImage& other);
    ConfigImage& operator=(const ConfigImage& other);

    std::recursive_mutex CfgLock;

    // The image block; empty only between ReleaseImageBlock and the next load or build.
    std::vector<uint8_t> image;
    // The macro list, in the order the user sees and the keyboard numbers them.
    std::vector<macros::MacroRecord> macros;
    KeyPathTable keyPaths;
    // Sum of the lengths of all slots, including slots whose entry now has another kind.
    uint32_t keyPathBytes = 0;

    uint16_t macroCount() const { return static_cast<uint16_t>(macros.size()); }
    bool hasImage() const { return image.size() == kImageBlockSize; }

    // The three release steps, in the order every reload runs them.
    void ReleaseTexts();
    void ReleaseMacros();
    void ReleaseImageBlock();
    void ReleaseAll();

    // Entry k of table t (global entry 512 t + k). Reading a released image gives the
    // default entry; writing one does nothing. Out-of-range numbers are ignored likewise.
    keys::KeyEntry Entry(int table, keys::KeyIndex key) const;
    void SetEntry(int table, keys::KeyIndex key, const keys::KeyEntry& entry);
    keys::KeyTable Table(int table) const;
    void SetTable(int table, const keys::KeyTable& entries);

    // Puts a text into a slot (its previous text is freed first) and keeps keyPathBytes. The
    // text ends at its first zero character, as it will in a file.
    void SetKeyPath(int globalEntry, std::u16string text);
    // Frees a slot's text and subtracts its length from keyPathBytes.
    void ClearKeyPath(int globalEntry);
};

} // namespace vexlo::profiles
