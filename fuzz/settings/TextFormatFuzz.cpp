// SPDX-License-Identifier: GPL-3.0-or-later
// Language texts are files anyone may edit or translate badly, and some of them take one
// argument. Input: byte 0 picks the argument's size and kind, the rest is the text. The
// result never holds more than the text, the argument and the widths allow; a text without
// '%' comes back as it is, and a string argument is inserted as it is, never read as a
// format (unless a precision cuts it).
#include "../FuzzCheck.h"
#include "settings/TextFormat.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace vexlo::settings;

namespace {

constexpr std::size_t kMaxWidth = 64; // widths and precisions are cut there

using vexlo::fuzz::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view format(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool hasPercent = format.find('%') != std::string_view::npos;
    // An argument that is itself a format, so that reading it as one would show.
    const std::string argument = std::string(data[0] % 8, 'a') + "%s%n%d%%";
    const long long number = (data[0] & 0x80) ? -9223372036854775807LL - 1 : (long long)(data[0]) * 1000003;

    bool filled = false;
    const std::string withString = FormatWithString(format, argument, &filled);
    const std::string withInteger = FormatWithInteger(format, number);
    if (!hasPercent) {
        Check(withString == format && withInteger == format && !filled);
        return 0;
    }
    Check(withString.size() <= format.size() + argument.size() + kMaxWidth + 1);
    Check(withInteger.size() <= format.size() + 2 * kMaxWidth + 32);
    if (!filled)
        Check(withString.size() <= format.size());
    else if (format.find('.') == std::string_view::npos) // no precision to cut it
        Check(withString.find(argument) != std::string::npos);
    return 0;
}
