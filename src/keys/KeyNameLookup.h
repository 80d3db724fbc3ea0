// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// From a key's display name back to the key: what a user types or picks by name.
#include <optional>
#include <string_view>

#include "keys/KeyEntry.h"
#include "settings/Texts.h"

namespace vexlo::keys {

// The assignment target (a key of NewKeyList) whose display name (KeyName) is name, compared
// without regard to ASCII case; the first in list order when two share a name; nullopt when
// none is so named. Reads the language file once per key looked at.
std::optional<KeyCode> FindTargetKeyByName(std::string_view name, const settings::Texts& texts);

// The same for the key buttons of the keyboard view (MainKeyList): the key-table entry of the
// key so named. The macro keys and Fn have no display name and are never found.
std::optional<KeyIndex> FindMainKeyByName(std::string_view name, const settings::Texts& texts);

} // namespace vexlo::keys
