// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/IniFile.h"

#include "settings/AtomicFile.h"
#include "settings/FileProblems.h"
#include "settings/IniFileCache.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace vexlo::settings {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A "[name]" line gives its trimmed name.
std::optional<std::string_view> SectionOf(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    line.remove_prefix(1);
    const size_t close = line.find(']');
    if (close != std::string_view::npos)
        line = line.substr(0, close);
    return Trim(line);
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> KeyOf(std::string_view line)
{
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '[')
        return std::nullopt;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    KeyLine kl { Trim(line.substr(0, eq)), Trim(line.substr(eq + 1)) };
    if (kl.key.empty())
        return std::nullopt;
    if (kl.value.size() >= 2 && (kl.value.front() == '"' || kl.value.front() == '\'')
        && kl.value.back() == kl.value.front())
        kl.value = kl.value.substr(1, kl.value.size() - 2);
    return kl;
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr uint32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i]; advances i. Invalid sequences give U+FFFD and advance by one.
uint32_t DecodeUtf8(std::string_view s, size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    size_t len = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    if (i + len > s.size()) {
        ++i;
        return kReplacement;
    }
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

std::string SanitiseUtf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const size_t start = i;
        const uint32_t cp = DecodeUtf8(s, i);
        if (cp == kReplacement && !(i - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD"))
            AppendUtf8(out, kReplacement);
        else
            out.append(s.substr(start, i - start));
    }
    return out;
}

std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const size_t units = bytes.size() / 2;
    auto unit = [&](size_t k) {
        return static_cast<uint16_t>(
            static_cast<unsigned char>(bytes[2 * k]) | (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
    };
    for (size_t k = 0; k < units; ++k) {
        const uint16_t u = unit(k);
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const uint16_t lo = unit(k + 1);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((static_cast<uint32_t>(u - 0xD800) << 10) | (lo - 0xDC00u)));
                ++k;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
    if (bytes.size() % 2)
        AppendUtf8(out, kReplacement);
    return out;
}

void AppendUtf16Le(std::string& out, uint32_t unit)
{
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>((unit >> 8) & 0xFF);
}

std::string Utf8ToUtf16Le(std::string_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    size_t i = 0;
    while (i < text.size()) {
        const uint32_t cp = DecodeUtf8(text, i);
        if (cp >= 0x10000) {
            AppendUtf16Le(out, 0xD800 + ((cp - 0x10000) >> 10));
            AppendUtf16Le(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            AppendUtf16Le(out, cp);
        }
    }
    return out;
}

bool HasLineBreak(std::string_view s)
{
    return s.find_first_of("\r\n") != std::string_view::npos;
}

} // namespace

std::string CutToChars(std::string_view text, size_t maxChars)
{
    size_t i = 0;
    size_t chars = 0;
    while (i < text.size() && chars < maxChars) {
        DecodeUtf8(text, i);
        ++chars;
    }
    return std::string(text.substr(0, i));
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

long long LeadingDecimal(std::string_view text, long long cap)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        n = std::min(n * 10 + (c - '0'), cap);
    }
    return negative ? -n : n;
}

IniDocument IniDocument::Parse(std::string_view bytes)
{
    IniDocument doc;
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        doc.encoding_ = TextEncoding::Utf16LeBom;
        text = Utf16LeToUtf8(bytes.substr(2));
    } else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        doc.encoding_ = TextEncoding::Utf8Bom;
        text = SanitiseUtf8(bytes.substr(3));
    } else {
        text = SanitiseUtf8(bytes);
    }
    const size_t firstLf = text.find('\n');
    if (firstLf != std::string::npos && firstLf > 0 && text[firstLf - 1] == '\r')
        doc.eol_ = "\r\n";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view line(text.data() + pos, end - pos);
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        doc.lines_.emplace_back(line);
        pos = end + 1;
    }
    return doc;
}

bool IniDocument::IsText(std::string_view bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF
        && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        bytes.remove_prefix(2);
        if (bytes.size() % 2)
            return false;
        const std::string text = Utf16LeToUtf8(bytes);
        return text.find('\0') == std::string::npos && text.find("\xEF\xBF\xBD") == std::string::npos;
    }
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t start = i;
        const uint32_t cp = DecodeUtf8(bytes, i);
        if (cp == 0 || (cp == kReplacement && bytes.substr(start, i - start) != "\xEF\xBF\xBD"))
            return false;
    }
    return true;
}

std::string IniDocument::Serialize() const
{
    std::string text;
    for (const auto& line : lines_) {
        text += line;
        text += eol_;
    }
    switch (encoding_) {
    case TextEncoding::Utf8:
        return text;
    case TextEncoding::Utf8Bom:
        return "\xEF\xBB\xBF" + text;
    case TextEncoding::Utf16LeBom:
        return "\xFF\xFE" + Utf8ToUtf16Le(text);
    }
    return text;
}

std::optional<std::string> IniDocument::Find(std::string_view section, std::string_view key) const
{
    bool inSection = false;
    for (const auto& line : lines_) {
        if (auto name = SectionOf(line)) {
            inSection = EqualNoCase(*name, Trim(section));
            continue;
        }
        if (!inSection)
            continue;
        if (auto kl = KeyOf(line); kl && EqualNoCase(kl->key, Trim(key)))
            return std::string(kl->value);
    }
    return std::nullopt;
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value)
{
    section = Trim(section);
    key = Trim(key);
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) || key.empty()
        || key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '['
        || section.find(']') != std::string_view::npos)
        return false;

    // The document holds valid UTF-8 only, so that it can be written in any encoding.
    const std::string cleanSection = SanitiseUtf8(section);
    const std::string cleanKey = SanitiseUtf8(key);
    std::string cleanValue = SanitiseUtf8(value);
    // Reading trims blanks and drops one pair of surrounding quotes; a value that would lose
    // either is quoted, so what is written reads back unchanged.
    if (!cleanValue.empty()
        && (IsBlank(cleanValue.front()) || IsBlank(cleanValue.back())
            || (cleanValue.size() >= 2 && (cleanValue.front() == '"' || cleanValue.front() == '\'')
                && cleanValue.back() == cleanValue.front())))
        cleanValue = "\"" + cleanValue + "\"";
    bool inSection = false;
    std::optional<size_t> firstSectionEnd; // index after the last non-blank line of the first match
    bool inFirstMatch = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (auto name = SectionOf(lines_[i])) {
            inSection = EqualNoCase(*name, cleanSection);
            inFirstMatch = inSection && !firstSectionEnd;
            if (inFirstMatch)
                firstSectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (inFirstMatch && !Trim(lines_[i]).empty())
            firstSectionEnd = i + 1;
        if (auto kl = KeyOf(lines_[i]); kl && EqualNoCase(kl->key, cleanKey)) {
            lines_[i] = std::string(kl->key) + "=" + cleanValue;
            return true;
        }
    }
    const std::string entry = cleanKey + "=" + cleanValue;
    if (firstSectionEnd) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*firstSectionEnd), entry);
        return true;
    }
    if (!lines_.empty() && !Trim(lines_.back()).empty())
        lines_.emplace_back();
    lines_.push_back("[" + cleanSection + "]");
    lines_.push_back(entry);
    return true;
}

bool IniDocument::Remove(std::string_view section, std::string_view key)
{
    bool inSection = false;
    const auto before = lines_.size();
    std::erase_if(lines_, [&](const std::string& line) {
        if (auto name = SectionOf(line)) {
            inSection = EqualNoCase(*name, Trim(section));
            return false;
        }
        const auto kl = inSection ? KeyOf(line) : std::nullopt;
        return kl && EqualNoCase(kl->key, Trim(key));
    });
    return lines_.size() != before;
}

void IniDocument::ForEachValue(
    const std::function<void(std::string_view section, std::string_view key, std::string_view value)>& visit)
    const
{
    std::string_view section;
    bool inSection = false;
    for (const auto& line : lines_) {
        if (auto name = SectionOf(line)) {
            section = *name;
            inSection = true;
            continue;
        }
        if (!inSection)
            continue;
        if (auto kl = KeyOf(line))
            visit(section, kl->key, kl->value);
    }
}

std::vector<std::string> IniDocument::SectionNames() const
{
    std::vector<std::string> names;
    for (const auto& line : lines_)
        if (auto name = SectionOf(line)) {
            bool seen = false;
            for (const auto& n : names)
                seen = seen || EqualNoCase(n, *name);
            if (!seen)
                names.emplace_back(*name);
        }
    return names;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const
{
    std::vector<std::string> keys;
    bool inSection = false;
    bool done = false;
    for (const auto& line : lines_) {
        if (auto name = SectionOf(line)) {
            if (inSection)
                done = true;
            inSection = !done && EqualNoCase(*name, Trim(section));
            continue;
        }
        if (!inSection)
            continue;
        if (auto kl = KeyOf(line)) {
            bool seen = false;
            for (const auto& k : keys)
                seen = seen || EqualNoCase(k, kl->key);
            if (!seen)
                keys.emplace_back(kl->key);
        }
    }
    return keys;
}

IniDocument IniFile::Load() const
{
    if (readOnce_)
        return readOnce_->file ? readOnce_->file->document() : IniDocument {};
    const auto kept = IniFileCache::Shared().Get(file_);
    return kept ? kept->document() : IniDocument {};
}

bool IniFile::Exists() const
{
    std::error_code ec;
    return std::filesystem::is_regular_file(file_, ec);
}

IniFile IniFile::ReadOnce(std::filesystem::path file)
{
    IniFile ini(std::move(file));
    ini.readOnce_
        = std::make_shared<const ReadOnceCopy>(ReadOnceCopy { IniFileCache::Shared().Get(ini.file_) });
    return ini;
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const
{
    if (readOnce_)
        return readOnce_->file ? readOnce_->file->Find(section, key) : std::nullopt;
    const auto kept = IniFileCache::Shared().Get(file_);
    return kept ? kept->Find(section, key) : std::nullopt;
}

std::string IniFile::GetString(
    std::string_view section, std::string_view key, std::string_view defaultValue, size_t bufferChars) const
{
    if (bufferChars == 0)
        return {};
    const std::optional<std::string> value = Find(section, key);
    if (!value) {
        while (!defaultValue.empty() && IsBlank(defaultValue.back()))
            defaultValue.remove_suffix(1);
        return CutToChars(defaultValue, bufferChars - 1);
    }
    return CutToChars(*value, bufferChars - 1);
}

int IniFile::GetInt(std::string_view section, std::string_view key, int defaultValue) const
{
    const auto value = Find(section, key);
    if (!value)
        return defaultValue;
    // Wraps like a 32-bit unsigned value read back as int, as the system reader does.
    return static_cast<int>(static_cast<uint32_t>(LeadingDecimal(*value, 0xFFFFFFFFll)));
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) const
{
    return Update([&](IniDocument& doc) { return doc.Set(section, key, value); });
}

bool IniFile::Update(const std::function<bool(IniDocument&)>& change) const
{
    std::string bytes;
    IniDocument doc;
    error_.clear();
    if (Exists()) {
        if (!ReadWholeFile(file_, bytes, &error_))
            return false;
        if (!IniDocument::IsText(bytes)) {
            const StoredFileCheck check = KeepDamagedFile(file_, IniDocument::IsText);
            if (check.state != StoredFileCheck::State::SetAside
                && check.state != StoredFileCheck::State::Missing) {
                error_ = check.error ? check.error : std::make_error_code(std::errc::io_error);
                return false;
            }
        } else {
            doc = IniDocument::Parse(bytes);
        }
    }
    if (!change(doc))
        return false;
    bytes = doc.Serialize();
    const bool written = WriteFileAtomically(file_, bytes, usualMode_, &error_);
    // Also a failed write may have changed what is there (a file set aside above).
    IniFileCache::Shared().Forget(file_);
    if (!written)
        return false;
    if (readOnce_)
        readOnce_ = std::make_shared<const ReadOnceCopy>(
            ReadOnceCopy { std::make_shared<const KeptIniFile>(std::move(bytes)) });
    return true;
}

} // namespace vexlo::settings
