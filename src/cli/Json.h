// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace vexlo::cli {

// A JSON document of vexloctl's output; members keep the order they were added in.
using JsonValue = nlohmann::ordered_json;

// The document as one line of compact JSON. Bytes that are not UTF-8 (a name from the
// keyboard or the language file) become U+FFFD instead of an exception.
std::string JsonLine(const JsonValue& document);

// A 16-bit value as four upper-case hex digits ("0C45").
std::string HexWord(unsigned value);

// Bytes as two-digit upper-case hex separated by single spaces ("04 3A 00").
std::string HexBytes(std::span<const std::uint8_t> bytes);

// A memory dump: lines of 16 bytes, each "AAAA: " (address from base) then HexBytes.
std::string HexDump(std::span<const std::uint8_t> bytes, std::uint32_t base = 0);

} // namespace vexlo::cli
