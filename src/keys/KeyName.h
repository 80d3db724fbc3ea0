// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Display names of keys, looked up in the language file.
#include <cstddef>
#include <string>
#include <string_view>

#include "keys/KeyEntry.h"
#include "settings/Texts.h"

namespace vexlo::keys {

inline constexpr size_t kKeyNameCapacity = 260;

// The display name of a key: the "TEXT" value of its row's name key ("#Error" when the key is
// missing from the language file). For an unnamed row, a code without a row, or an empty
// text, the "UNKNOWN_KEY" text formatted with the code as its one integer. The result is cut
// to capacity - 1 characters (capacity 0 gives ""). Reads the language file on every call.
std::string KeyName(KeyCode code, const settings::Texts& texts, size_t capacity = kKeyNameCapacity);

} // namespace vexlo::keys
