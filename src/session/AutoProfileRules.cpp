// SPDX-License-Identifier: GPL-3.0-or-later

#include "session/AutoProfileRules.h"

#include "device/Commands.h"
#include "session/TitlePattern.h"
#include "settings/IniFile.h"
#include "settings/SettingsStore.h"

#include <array>
#include <cstdio>
#include <utility>

namespace vexlo::session {

namespace {

constexpr const char* kEnabledEntry = "Enabled";
constexpr const char* kFallbackEntry = "Fallback";
constexpr const char* kRuleCountEntry = "RuleCount";
constexpr const char* kRuleEntryPrefix = "Rule";
constexpr std::string_view kLeaveWord = "leave";
constexpr std::string_view kOnWord = "on";
constexpr std::string_view kOffWord = "off";
constexpr int kMaxRules = 999;

constexpr std::array<std::pair<FocusMatch, std::string_view>, 4> kMatchNames { {
    { FocusMatch::AppClass, "class" },
    { FocusMatch::Executable, "exe" },
    { FocusMatch::TitleGlob, "title-glob" },
    { FocusMatch::TitleRegex, "title-regex" },
} };

std::string RuleEntry(int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "%s%02d", kRuleEntryPrefix, number);
    return name;
}

// Splits off the first blank-separated word; `rest` loses it and the blanks after it.
std::string_view NextWord(std::string_view& rest)
{
    const auto start = rest.find_first_not_of(" \t");
    rest = start == std::string_view::npos ? std::string_view {} : rest.substr(start);
    const auto end = rest.find_first_of(" \t");
    const std::string_view word = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view {} : rest.substr(end);
    const auto next = rest.find_first_not_of(" \t");
    rest = next == std::string_view::npos ? std::string_view {} : rest.substr(next);
    return word;
}

std::optional<int> ProfileNumber(std::string_view word)
{
    if (word.size() != 1 || word[0] < '1' || word[0] > char('0' + device::kProfileCount))
        return std::nullopt;
    return word[0] - '1';
}

// Why the rule's profile or pattern cannot be used, leaving the pattern's syntax aside;
// empty when they can.
std::string FieldProblem(const AutoProfileRule& rule)
{
    if (rule.pattern.empty())
        return "empty pattern";
    if (rule.profile < 0 || rule.profile >= device::kProfileCount)
        return "profile must be 1, 2 or 3";
    return {};
}

// A title rule's pattern compiled; nullptr for other rules, and with *error when refused.
std::shared_ptr<const TitlePattern> CompileTitle(const AutoProfileRule& rule, std::string* error)
{
    switch (rule.match) {
    case FocusMatch::TitleRegex:
        return TitlePattern::Regex(rule.pattern, error);
    case FocusMatch::TitleGlob:
        return TitlePattern::Glob(rule.pattern, error);
    case FocusMatch::AppClass:
    case FocusMatch::Executable:
        break;
    }
    return nullptr;
}

// The rule with its pattern checked and, for a title rule, compiled; `error` empty when usable.
StoredRule Compiled(AutoProfileRule rule, std::string text)
{
    std::string problem = FieldProblem(rule);
    StoredRule stored { std::move(rule), std::move(text), std::move(problem), nullptr };
    if (stored.error.empty())
        stored.title = CompileTitle(stored.rule, &stored.error);
    return stored;
}

bool SameNoCase(std::string_view text, std::string_view pattern)
{
    return !text.empty() && settings::EqualNoCase(text, pattern);
}

} // namespace

std::optional<FocusMatch> ParseFocusMatch(std::string_view word)
{
    for (const auto& [match, name] : kMatchNames)
        if (settings::EqualNoCase(word, name))
            return match;
    return std::nullopt;
}

std::string_view FocusMatchName(FocusMatch match)
{
    for (const auto& [m, name] : kMatchNames)
        if (m == match)
            return name;
    return {};
}

std::string FormatRule(const AutoProfileRule& rule)
{
    return std::string(FocusMatchName(rule.match)) + " " + std::to_string(rule.profile + 1) + " "
        + std::string(rule.enabled ? kOnWord : kOffWord) + " " + rule.pattern;
}

std::optional<AutoProfileRule> ParseRule(std::string_view line, std::string* error)
{
    std::string_view rest = line;
    const std::string_view matchWord = NextWord(rest);
    const std::string_view profileWord = NextWord(rest);
    const std::string_view stateWord = NextWord(rest);
    AutoProfileRule rule;
    const auto match = ParseFocusMatch(matchWord);
    const auto profile = ProfileNumber(profileWord);
    const bool on = settings::EqualNoCase(stateWord, kOnWord);
    std::string why;
    if (!match)
        why = "unknown match \"" + std::string(matchWord) + "\" (class, exe, title-glob or title-regex)";
    else if (!profile)
        why = "profile must be 1, 2 or 3, not \"" + std::string(profileWord) + "\"";
    else if (!on && !settings::EqualNoCase(stateWord, kOffWord))
        why = "state must be on or off, not \"" + std::string(stateWord) + "\"";
    if (!why.empty()) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    rule.match = *match;
    rule.profile = *profile;
    rule.enabled = on;
    rule.pattern = std::string(rest);
    return rule;
}

bool CheckPattern(const AutoProfileRule& rule, std::string* error)
{
    std::string problem = FieldProblem(rule);
    if (problem.empty())
        CompileTitle(rule, &problem);
    const bool usable = problem.empty();
    if (error && !usable)
        *error = std::move(problem);
    return usable;
}

bool RuleMatches(const StoredRule& stored, const FocusedWindow& window)
{
    const AutoProfileRule& rule = stored.rule;
    switch (rule.match) {
    case FocusMatch::AppClass:
        return SameNoCase(window.appId, rule.pattern) || SameNoCase(window.instance, rule.pattern);
    case FocusMatch::Executable:
        return SameNoCase(window.executable, rule.pattern);
    case FocusMatch::TitleGlob:
    case FocusMatch::TitleRegex:
        return stored.title && stored.title->Matches(window.title);
    }
    return false;
}

AutoProfileRules AutoProfileRules::Load(const settings::FrameworkStore& store)
{
    AutoProfileRules rules;
    rules.enabled_ = store.GetProfileInt(kAutoProfileSection, kEnabledEntry, 0) != 0;
    const std::string fallback = store.GetProfileString(kAutoProfileSection, kFallbackEntry, kLeaveWord);
    rules.fallback_ = ProfileNumber(fallback).value_or(kLeaveProfile);
    const int count = std::min(store.GetProfileInt(kAutoProfileSection, kRuleCountEntry, 0), kMaxRules);
    for (int n = 1; n <= count; ++n) {
        std::string text = store.GetProfileString(kAutoProfileSection, RuleEntry(n));
        std::string error;
        if (auto rule = ParseRule(text, &error))
            rules.rules_.push_back(Compiled(std::move(*rule), std::move(text)));
        else
            rules.rules_.push_back({ {}, std::move(text), std::move(error), nullptr });
    }
    return rules;
}

bool AutoProfileRules::Save(const settings::FrameworkStore& store) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    entries.emplace_back(kEnabledEntry, enabled_ ? "1" : "0");
    entries.emplace_back(
        kFallbackEntry, fallback_ < 0 ? std::string(kLeaveWord) : std::to_string(fallback_ + 1));
    entries.emplace_back(kRuleCountEntry, std::to_string(rules_.size()));
    for (std::size_t i = 0; i < rules_.size(); ++i)
        entries.emplace_back(RuleEntry(int(i) + 1), rules_[i].text);
    return store.ReplaceSection(kAutoProfileSection, entries);
}

StoredRule AutoProfileRules::Make(const AutoProfileRule& rule, std::string* error)
{
    StoredRule stored = Compiled(rule, FormatRule(rule));
    if (error)
        *error = stored.error;
    return stored;
}

bool AutoProfileRules::Add(const AutoProfileRule& rule, std::string* error, int position)
{
    StoredRule stored = Make(rule, error);
    if (!stored.error.empty())
        return false;
    const bool inside = position >= 0 && std::size_t(position) < rules_.size();
    rules_.insert(inside ? rules_.begin() + position : rules_.end(), std::move(stored));
    return true;
}

bool AutoProfileRules::Replace(int index, const AutoProfileRule& rule, std::string* error)
{
    if (index < 0 || std::size_t(index) >= rules_.size()) {
        if (error)
            *error = "no rule " + std::to_string(index + 1);
        return false;
    }
    StoredRule stored = Make(rule, error);
    if (!stored.error.empty())
        return false;
    rules_[std::size_t(index)] = std::move(stored);
    return true;
}

bool AutoProfileRules::Remove(int index)
{
    if (index < 0 || std::size_t(index) >= rules_.size())
        return false;
    rules_.erase(rules_.begin() + index);
    return true;
}

bool AutoProfileRules::Move(int index, int direction)
{
    const int other = index + direction;
    const int size = int(rules_.size());
    if (index < 0 || index >= size || other < 0 || other >= size || index == other)
        return false;
    std::swap(rules_[std::size_t(index)], rules_[std::size_t(other)]);
    return true;
}

void AutoProfileRules::SetAllEnabled(bool enabled)
{
    for (StoredRule& stored : rules_) {
        // A line that cannot be read stays as written.
        if (!ParseRule(stored.text, nullptr))
            continue;
        stored.rule.enabled = enabled;
        stored.text = FormatRule(stored.rule);
    }
}

AutoProfileChoice AutoProfileRules::Choose(const FocusedWindow& window) const
{
    for (std::size_t i = 0; i < rules_.size(); ++i)
        if (rules_[i].error.empty() && rules_[i].rule.enabled && RuleMatches(rules_[i], window))
            return { int(i), rules_[i].rule.profile };
    return { -1, fallback_ };
}

std::vector<std::string> AutoProfileRules::Problems() const
{
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < rules_.size(); ++i)
        if (!rules_[i].error.empty())
            problems.push_back(RuleEntry(int(i) + 1) + ": " + rules_[i].error);
    return problems;
}

} // namespace vexlo::session
