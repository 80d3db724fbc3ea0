// SPDX-License-Identifier: GPL-3.0-or-later
// The outside input of automatic profile switching: a focus report's body as a desktop
// script sends it, and a rule line as a user writes it into the settings store, matched
// against the title after the line's first newline (the whole input when there is none).
// Nothing may crash or take long; a decoded report is bounded and encodes back to itself,
// and a rule that reads back keeps its meaning when written again.
#include "session/AutoProfileRules.h"
#include "session/FocusReport.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

using namespace vexlo::session;

namespace {

bool IsBounded(const FocusedWindow& window)
{
    for (const std::string* text : { &window.appId, &window.instance, &window.executable, &window.title })
        if (BoundFocusText(*text) != *text)
            return false;
    return true;
}

void CheckReport(std::span<const uint8_t> body)
{
    const auto window = DecodeFocusReportBody(body);
    if (!window)
        return;
    if (!IsBounded(*window))
        std::abort(); // the decoder hands on only bounded texts
    const std::size_t perText = kMaxFocusReportBytes / 3 - 1;
    if (window->appId.size() > perText || window->title.size() > perText
        || window->executable.size() > perText)
        return;
    const std::vector<uint8_t> message = EncodeFocusReport(*window);
    const auto length = FocusReportBodyLength(message);
    const auto again
        = length ? DecodeFocusReportBody(std::span(message).subspan(kFocusReportHeaderBytes)) : std::nullopt;
    if (!again || *again != *window)
        std::abort(); // a report that fits encodes back to the same window
}

void CheckRule(std::string_view line, std::string_view title)
{
    const auto rule = ParseRule(line, nullptr);
    if (!rule)
        return;
    const auto again = ParseRule(FormatRule(*rule), nullptr);
    if (!again || again->match != rule->match || again->profile != rule->profile
        || again->enabled != rule->enabled)
        std::abort();
    AutoProfileRules rules;
    if (!rules.Add(*rule, nullptr))
        return;
    FocusedWindow window;
    window.appId = window.instance = window.executable = window.title = std::string(title);
    (void)rules.Choose(window);
    (void)rules.Choose(BoundFocusedWindow(window));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckReport(std::span(data, size));
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = text.find('\n');
    CheckRule(text.substr(0, newline), newline == std::string_view::npos ? text : text.substr(newline + 1));
    return 0;
}
