// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace vexlo::session {

// UTF-8 <-> UTF-16 for texts that cross between the language file (UTF-8) and the image
// (UTF-16: macro names). Malformed input becomes U+FFFD; never throws on bad input.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace vexlo::session
