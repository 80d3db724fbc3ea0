// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/TextFormat.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vexlo::settings {

namespace {

// Width and precision above this are cut: a language text cannot ask for huge output.
constexpr int kMaxFieldWidth = 64;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a decimal field at format[i...], capped at kMaxFieldWidth.
int ReadField(std::string_view format, size_t& i)
{
    int n = 0;
    while (i < format.size() && IsDigit(format[i])) {
        n = std::min(n * 10 + (format[i] - '0'), kMaxFieldWidth);
        ++i;
    }
    return n;
}

// Copies format, giving the first conversion whose letter is in `conversions` to fill, which
// gets the conversion as a printf directive without its letter ("%-4.2") and the letter,
// and returns the text to put in its place. Returns whether fill was called.
template <typename Fill>
bool FormatFirst(std::string_view format, std::string_view conversions, std::string& out, Fill fill)
{
    bool used = false;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        // Parse one conversion: %[flags][width][.precision][h|hh|l|ll]conversion.
        size_t j = i + 1;
        std::string directive = "%";
        while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos)
            directive.push_back(format[j++]);
        const size_t widthStart = j;
        const int width = ReadField(format, j);
        if (j > widthStart)
            directive += std::to_string(width);
        if (j < format.size() && format[j] == '.') {
            ++j;
            directive += "." + std::to_string(ReadField(format, j));
        }
        while (j < format.size() && (format[j] == 'h' || format[j] == 'l'))
            ++j;
        const char conversion = j < format.size() ? format[j] : '\0';
        const bool ours = conversion != '\0' && conversions.find(conversion) != std::string_view::npos;
        if (used || !ours) {
            // Not ours to fill: copy the text of the sequence unchanged.
            const size_t end = conversion != '\0' ? j + 1 : j;
            out.append(format.substr(i, end - i));
            i = end;
            continue;
        }
        used = true;
        out += fill(std::move(directive), conversion);
        i = j + 1;
    }
    return used;
}

} // namespace

std::string FormatWithInteger(std::string_view format, long long value)
{
    std::string out;
    FormatFirst(format, "diuxXoc", out, [value](std::string directive, char conversion) {
        char buffer[2 * kMaxFieldWidth + 32];
        int n = 0;
        if (conversion == 'c') {
            directive.push_back('c');
            n = std::snprintf(buffer, sizeof buffer, directive.c_str(),
                static_cast<int>(static_cast<unsigned char>(value)));
        } else if (conversion == 'd' || conversion == 'i') {
            directive += "lld";
            n = std::snprintf(buffer, sizeof buffer, directive.c_str(), value);
        } else {
            directive += "ll";
            directive.push_back(conversion);
            n = std::snprintf(
                buffer, sizeof buffer, directive.c_str(), static_cast<unsigned long long>(value));
        }
        return n > 0 ? std::string(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1))
                     : std::string();
    });
    return out;
}

std::string FormatWithString(std::string_view format, std::string_view value, bool* filled)
{
    std::string out;
    const bool used = FormatFirst(format, "s", out, [value](std::string directive, char) {
        // A plain %s takes the value as it is; width and precision go through printf.
        if (directive == "%")
            return std::string(value);
        directive += "s";
        const std::string text(value);
        const int n = std::snprintf(nullptr, 0, directive.c_str(), text.c_str());
        if (n <= 0)
            return std::string();
        std::vector<char> buffer(static_cast<size_t>(n) + 1);
        std::snprintf(buffer.data(), buffer.size(), directive.c_str(), text.c_str());
        return std::string(buffer.data(), static_cast<size_t>(n));
    });
    if (filled)
        *filled = used;
    return out;
}

} // namespace vexlo::settings
