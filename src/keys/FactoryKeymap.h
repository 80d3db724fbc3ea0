// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The factory key map of a simulated keyboard of either model.
#include <cstdint>

#include "keys/KeymapCodec.h"

namespace vexlo::keys {

// A full factory key map for a keyboard whose key map is keymapLength bytes (378 or 384):
// every key of the keyboard view has a slot (main keys by device code or modifier bit, the
// eighteen macro keys as (6, 0xA2, n)). The keys the built-in key map names keep its slots;
// the three slots without an assignable key (Fn among them) carry the built-in's (5, 0, 0) and
// (5, 2, 2), and the two extra slots of a 384-byte map carry (5, 0, 0). Bytes from
// keymapLength on are 0; a length above 384 is taken as 384.
KeymapBuffer FactoryKeymap(uint32_t keymapLength);

} // namespace vexlo::keys
