// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/FocusedWindow.h"

namespace vexlo::settings {
class FrameworkStore;
}

namespace vexlo::session {

class TitlePattern;

// The settings-store section that keeps the rules, readable and editable by hand:
//   Enabled=1            automatic switching on (1) or off (0)
//   Fallback=leave       profile 1-3 for windows no rule matches, or "leave" (as is)
//   RuleCount=2
//   Rule01=class 2 on steam_app_730
//   Rule02=title-regex 3 off ^Blender( \[.*\])?$
// A rule is "<match> <profile 1-3> <on|off> <pattern>"; the pattern is the rest of the line.
inline constexpr const char* kAutoProfileSection = "AUTOPROFILE";

// What a rule compares with the focused window.
enum class FocusMatch {
    AppClass, // "class": the application id (Wayland) or either WM_CLASS name, whole, any case
    Executable, // "exe": the executable's file name, whole, any case
    TitleGlob, // "title-glob": the whole title against a shell pattern (* ? [..]), any case
    TitleRegex, // "title-regex": a regular expression (RE2 syntax) found anywhere in the title
};

struct AutoProfileRule {
    FocusMatch match = FocusMatch::AppClass;
    std::string pattern;
    int profile = 0; // 0..2
    bool enabled = true;
};

// A rule as stored, with its parse or compile error; a rule with an error never matches.
struct StoredRule {
    AutoProfileRule rule;
    std::string text; // the stored line, kept as written when it cannot be read
    std::string error; // empty when the rule is usable
    std::shared_ptr<const TitlePattern> title; // compiled once; set for usable title rules
};

// What the rules choose for a window: the matching rule's index, or -1 for the fallback;
// the profile 0..2, or -1 to leave the keyboard as it is.
struct AutoProfileChoice {
    int rule = -1;
    int profile = -1;

    bool operator==(const AutoProfileChoice&) const = default;
};

inline constexpr int kLeaveProfile = -1;

// The ordered rules and the fallback. The first enabled, usable rule that matches wins.
class AutoProfileRules {
public:
    // Reads the section; missing values give no rules, switching off and "leave". Never
    // fails: a line that cannot be read is kept with its error (Problems()).
    static AutoProfileRules Load(const settings::FrameworkStore& store);
    // Writes the whole section in one replacement of the store file. False when it cannot.
    bool Save(const settings::FrameworkStore& store) const;

    // Adds (at the end, or before `position`) a rule; false with *error when its pattern
    // does not compile (nothing is added).
    bool Add(const AutoProfileRule& rule, std::string* error, int position = -1);
    // Replaces rule `index`; false with *error for a bad pattern or index.
    bool Replace(int index, const AutoProfileRule& rule, std::string* error);
    bool Remove(int index);
    // Swaps rule `index` with its neighbour above (-1) or below (+1); false at the ends.
    bool Move(int index, int direction);
    void SetAllEnabled(bool enabled);

    AutoProfileChoice Choose(const FocusedWindow& window) const;

    const std::vector<StoredRule>& Rules() const { return rules_; }
    // "Rule03: ..." for every rule that cannot be used.
    std::vector<std::string> Problems() const;
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    int Fallback() const { return fallback_; }
    void SetFallback(int profile) { fallback_ = profile; }

private:
    static StoredRule Make(const AutoProfileRule& rule, std::string* error);

    std::vector<StoredRule> rules_;
    bool enabled_ = false;
    int fallback_ = kLeaveProfile;
};

// "class", "exe", "title-glob", "title-regex"; nullopt for any other word.
std::optional<FocusMatch> ParseFocusMatch(std::string_view word);
std::string_view FocusMatchName(FocusMatch match);
// The stored line of a rule, and back; nullopt with *error for a line that cannot be read.
std::string FormatRule(const AutoProfileRule& rule);
std::optional<AutoProfileRule> ParseRule(std::string_view line, std::string* error);
// Compiles a rule's pattern; false with *error (one line) when it is empty or bad: for a
// title rule, RE2's reason it refuses the pattern (a back-reference, a look-around, too large).
bool CheckPattern(const AutoProfileRule& rule, std::string* error);
// Whether the usable rule `stored` matches the window; linear in the window's texts.
bool RuleMatches(const StoredRule& stored, const FocusedWindow& window);

} // namespace vexlo::session
