// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace vexlo::session {

// The most memory one title pattern may use, compiled program and matching cache together;
// a pattern that needs more is refused as too large.
inline constexpr std::int64_t kTitlePatternMemoryBytes = 1 << 20;

// A title rule's pattern, compiled once. Matching takes time linear in the title, never
// recurses on it and stays within kTitlePatternMemoryBytes; it is safe from any thread.
class TitlePattern {
public:
    // A regular expression in RE2 syntax, found anywhere in the title, case as written.
    // nullptr with *error ("bad regular expression ...: <RE2's reason>") when RE2 refuses it.
    static std::shared_ptr<const TitlePattern> Regex(std::string_view pattern, std::string* error);
    // A shell pattern (* ? [...] \) matched against the whole title, any case. nullptr with
    // *error when it cannot be compiled (a bad range, too large).
    static std::shared_ptr<const TitlePattern> Glob(std::string_view pattern, std::string* error);
    ~TitlePattern();

    bool Matches(std::string_view title) const;

private:
    TitlePattern(std::unique_ptr<const re2::RE2> compiled, bool whole);

    std::unique_ptr<const re2::RE2> compiled_;
    bool whole_; // the whole title must match, not a part of it
};

// The RE2 expression that matches what the shell pattern `glob` matches: * any text, ? one
// character, [...] and [!...] a set, \ quotes the next character; a [ without its ] is itself,
// and so is every [ after it. Linear in the length of `glob`.
std::string GlobToRegex(std::string_view glob);

} // namespace vexlo::session
