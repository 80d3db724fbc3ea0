// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/TitlePattern.h"

#include <cctype>
#include <re2/re2.h>

namespace vexlo::session {

namespace {

constexpr std::string_view kAnyText = ".*";
constexpr std::string_view kAnyCharacter = ".";

// One character of a glob's set as RE2 reads it literally inside [...].
void AppendSetCharacter(std::string& set, char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 && !std::isalnum(byte))
        set += '\\';
    set += c;
}

// The length of the named class such as [:alpha:] at glob[at], or 0 when there is none.
std::size_t NamedClassLength(std::string_view glob, std::size_t at)
{
    if (glob.substr(at, 2) != "[:")
        return 0;
    std::size_t end = at + 2;
    while (end < glob.size() && std::isalpha(static_cast<unsigned char>(glob[end])))
        ++end;
    return end > at + 2 && glob.substr(end, 2) == ":]" ? end + 2 - at : 0;
}

// The set that starts at glob[at] ('['), as an RE2 class, with `at` moved past its ']';
// empty (and `at` unmoved) when the set is not closed.
std::string SetToRegex(std::string_view glob, std::size_t& at)
{
    std::size_t i = at + 1;
    std::string set = "[";
    if (i < glob.size() && (glob[i] == '!' || glob[i] == '^')) {
        set += '^';
        ++i;
    }
    for (const std::size_t first = i; i < glob.size(); ++i) {
        char c = glob[i];
        if (c == ']' && i != first) {
            at = i + 1;
            return set + ']';
        }
        // A named class is spelled the same in RE2.
        if (const std::size_t named = NamedClassLength(glob, i)) {
            set += glob.substr(i, named);
            i += named - 1;
            continue;
        }
        if (c == '-') {
            set += c;
            continue;
        }
        if (c == '\\' && i + 1 < glob.size())
            c = glob[++i];
        AppendSetCharacter(set, c);
    }
    return {};
}

std::shared_ptr<const TitlePattern> Refused(
    std::string* error, std::string_view what, std::string_view pattern, const std::string& reason)
{
    if (error)
        *error = std::string(what) + " \"" + std::string(pattern) + "\": " + reason;
    return nullptr;
}

} // namespace

TitlePattern::TitlePattern(std::unique_ptr<const re2::RE2> compiled, bool whole)
    : compiled_(std::move(compiled))
    , whole_(whole)
{
}

TitlePattern::~TitlePattern() = default;

std::shared_ptr<const TitlePattern> TitlePattern::Regex(std::string_view pattern, std::string* error)
{
    RE2::Options options;
    options.set_log_errors(false);
    options.set_max_mem(kTitlePatternMemoryBytes);
    auto compiled = std::make_unique<const RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
    if (!compiled->ok())
        return Refused(error, "bad regular expression", pattern, compiled->error());
    return std::shared_ptr<const TitlePattern>(new TitlePattern(std::move(compiled), false));
}

std::shared_ptr<const TitlePattern> TitlePattern::Glob(std::string_view pattern, std::string* error)
{
    RE2::Options options;
    options.set_log_errors(false);
    options.set_max_mem(kTitlePatternMemoryBytes);
    options.set_case_sensitive(false);
    options.set_dot_nl(true);
    auto compiled = std::make_unique<const RE2>(GlobToRegex(pattern), options);
    if (!compiled->ok())
        return Refused(error, "bad glob pattern", pattern, compiled->error());
    return std::shared_ptr<const TitlePattern>(new TitlePattern(std::move(compiled), true));
}

bool TitlePattern::Matches(std::string_view title) const
{
    const re2::StringPiece text(title.data(), title.size());
    return whole_ ? RE2::FullMatch(text, *compiled_) : RE2::PartialMatch(text, *compiled_);
}

std::string GlobToRegex(std::string_view glob)
{
    std::string regex;
    std::string literal;
    bool afterStar = false;
    bool setsClose = true;
    const auto flush = [&] {
        regex += RE2::QuoteMeta(literal);
        literal.clear();
    };
    for (std::size_t at = 0; at < glob.size();) {
        const char c = glob[at];
        if (c == '*' || c == '?') {
            flush();
            // A run of stars is one: the expression stays as small as the pattern allows.
            if (c == '?' || !afterStar)
                regex += c == '*' ? kAnyText : kAnyCharacter;
            afterStar = c == '*';
            ++at;
            continue;
        } else if (c == '[') {
            // A set that finds no ] makes every later [ an ordinary character too: the rest
            // is read once, however many of them there are.
            std::string set = setsClose ? SetToRegex(glob, at) : std::string();
            setsClose = !set.empty();
            if (set.empty()) {
                literal += c;
                ++at;
            } else {
                flush();
                regex += set;
            }
        } else {
            if (c == '\\' && at + 1 < glob.size())
                ++at;
            literal += glob[at++];
        }
        afterStar = false;
    }
    flush();
    return regex;
}

} // namespace vexlo::session
