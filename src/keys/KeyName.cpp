#include "keys/KeyName.h"

#include <algorithm>
#include <cstdio>

#include "keys/KeyTables.h"
#include "settings/TextKeys.h"

namespace vexlo::keys {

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

// Cuts a UTF-8 text to at most maxChars characters.
std::string CutToChars(std::string text, size_t maxChars)
{
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (chars == maxChars) {
            text.resize(i);
            break;
        }
        ++chars;
    }
    return text;
}

} // namespace

std::string FormatWithInteger(std::string_view format, long long value)
{
    std::string out;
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
        std::string spec = "%";
        while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos)
            spec.push_back(format[j++]);
        const size_t widthStart = j;
        const int width = ReadField(format, j);
        if (j > widthStart)
            spec += std::to_string(width);
        if (j < format.size() && format[j] == '.') {
            ++j;
            spec += "." + std::to_string(ReadField(format, j));
        }
        while (j < format.size() && (format[j] == 'h' || format[j] == 'l'))
            ++j;
        const char conversion = j < format.size() ? format[j] : '\0';
        const bool isInteger
            = std::string_view("diuxXoc").find(conversion) != std::string_view::npos && conversion != '\0';
        if (used || !isInteger) {
            // Not ours to fill: copy the text of the sequence unchanged.
            const size_t end = conversion != '\0' ? j + 1 : j;
            out.append(format.substr(i, end - i));
            i = end;
            continue;
        }
        used = true;
        char buffer[2 * kMaxFieldWidth + 32];
        int n = 0;
        if (conversion == 'c') {
            spec.push_back('c');
            n = std::snprintf(
                buffer, sizeof buffer, spec.c_str(), static_cast<int>(static_cast<unsigned char>(value)));
        } else if (conversion == 'd' || conversion == 'i') {
            spec += "lld";
            n = std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
        } else {
            spec += "ll";
            spec.push_back(conversion);
            n = std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned long long>(value));
        }
        if (n > 0)
            out.append(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
        i = j + 1;
    }
    return out;
}

std::string KeyName(KeyCode code, const settings::Texts& texts, size_t capacity)
{
    if (capacity == 0)
        return {};
    std::string name;
    const std::string_view nameKey = NameKeyOf(code);
    if (!nameKey.empty())
        name = texts.GetText(nameKey);
    if (name.empty())
        name = FormatWithInteger(texts.GetText(settings::textkey::UNKNOWN_KEY), code);
    return CutToChars(std::move(name), capacity - 1);
}

} // namespace vexlo::keys
