// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Filling the one argument of a language text ("Key %d", "The file "%s" ..."). The language
// file is outside input: only the first conversion of the argument's kind receives the
// argument; "%%" gives "%"; every other '%' sequence is copied as it stands, so a damaged
// file can never make the formatter read arguments that are not there. Width and precision
// are cut at 64.
#include <string>
#include <string_view>

namespace vexlo::settings {

// Fills the first integer conversion (d, i, u, x, X, o, c with flags, width, precision and
// h/l modifiers) with value.
std::string FormatWithInteger(std::string_view format, long long value);

// Fills the first string conversion (s, with flags, width, precision and h/l modifiers) with
// value, which is inserted as it is (a '%' in it is never read as a conversion). *filled
// (optional) tells whether the text had such a conversion.
std::string FormatWithString(std::string_view format, std::string_view value, bool* filled = nullptr);

} // namespace vexlo::settings
