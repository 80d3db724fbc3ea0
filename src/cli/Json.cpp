// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/Json.h"

#include <algorithm>
#include <cstdio>

namespace vexlo::cli {

std::string JsonLine(const JsonValue& document)
{
    return document.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}

std::string HexWord(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

std::string HexBytes(std::span<const std::uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            text += ' ';
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string HexDump(std::span<const std::uint8_t> bytes, std::uint32_t base)
{
    constexpr std::size_t kLine = 16;
    std::string text;
    for (std::size_t offset = 0; offset < bytes.size(); offset += kLine) {
        char address[16];
        std::snprintf(address, sizeof address, "%04X: ", static_cast<unsigned>(base + offset));
        text += address;
        text += HexBytes(bytes.subspan(offset, std::min(kLine, bytes.size() - offset)));
        text += '\n';
    }
    return text;
}

} // namespace vexlo::cli
