#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexlo::cli {

// Builds one JSON document by appending values; commas and nesting are kept by the writer.
// Strings are escaped (control characters as \u00XX); bytes that are not valid UTF-8 pass
// through unchanged. Not a validator: the caller pairs every Begin with its End.
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The member name of the next value inside an object.
    JsonWriter& Key(std::string_view name);

    JsonWriter& String(std::string_view value);
    JsonWriter& Number(long long value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    // Key and value in one call.
    JsonWriter& Member(std::string_view name, std::string_view value) { return Key(name).String(value); }
    JsonWriter& Member(std::string_view name, const char* value) { return Key(name).String(value); }
    JsonWriter& Member(std::string_view name, long long value) { return Key(name).Number(value); }
    JsonWriter& Member(std::string_view name, int value) { return Key(name).Number(value); }
    JsonWriter& Member(std::string_view name, unsigned value) { return Key(name).Number(value); }
    JsonWriter& Member(std::string_view name, bool value) { return Key(name).Bool(value); }

    // The document so far.
    const std::string& Text() const { return text_; }

private:
    void BeforeValue();

    std::string text_;
    // One entry per open object or array: true once it holds a value.
    std::vector<bool> hasValue_;
    bool afterKey_ = false;
};

// Bytes as two-digit upper-case hex separated by single spaces ("04 3A 00").
std::string HexBytes(std::span<const std::uint8_t> bytes);

// A memory dump: lines of 16 bytes, each "AAAA: " (address from base) then HexBytes.
std::string HexDump(std::span<const std::uint8_t> bytes, std::uint32_t base = 0);

} // namespace vexlo::cli
