// SPDX-License-Identifier: GPL-3.0-or-later

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "session/profiletext/ProfileText.h"
#include "session/profiletext/ProfileTextFields.h"
#include "settings/TextFormat.h"
#include "settings/TextKeys.h"
#include "settings/Texts.h"

namespace vexlo::session {

namespace {

using namespace profiletext;

// The lists of a document and the text that names one of their items ("macro %d").
struct CountedList {
    std::string_view member;
    std::string_view textKey;
};

constexpr std::array<CountedList, 5> kCountedLists { {
    { kMacros, settings::textkey::PLACE_MACRO },
    { kEvents, settings::textkey::PLACE_STEP },
    { kAssignments, settings::textkey::PLACE_ASSIGNMENT },
    { kSpareTable, settings::textkey::PLACE_ASSIGNMENT },
    { kReserved, settings::textkey::PLACE_ITEM },
} };

// The steps of a JSON pointer, with "~1" and "~0" read back as "/" and "~".
std::vector<std::string> Steps(std::string_view pointer)
{
    // An empty pointer, which stands for the whole document, gives no steps. A pointer such as
    // "/macros/2/events/0" gives four.
    std::vector<std::string> steps;
    while (!pointer.empty() && pointer.front() == '/') {
        pointer.remove_prefix(1);
        const std::size_t end = std::min(pointer.find('/'), pointer.size());
        std::string step;
        for (std::size_t i = 0; i < end; ++i) {
            // Both escapes are undone in one pass, so a character that comes out of one is not
            // read again: "~01" gives "~1", not "/". A "~" before anything else is kept as it is.
            if (pointer[i] == '~' && i + 1 < end && (pointer[i + 1] == '0' || pointer[i + 1] == '1')) {
                step += pointer[++i] == '1' ? '/' : '~';
                continue;
            }
            step += pointer[i];
        }
        steps.push_back(std::move(step));
        pointer.remove_prefix(end);
    }
    return steps;
}

// The number is taken only when the whole step is one: "2" gives 2, while "2a", an empty step, a
// negative number or one too big for an int gives nullopt.
std::optional<int> Index(std::string_view step)
{
    int value = 0;
    const auto [end, error] = std::from_chars(step.data(), step.data() + step.size(), value);
    if (error != std::errc() || end != step.data() + step.size() || value < 0)
        return std::nullopt;
    return value;
}

// An item of a list in the user's words, counted from 1; nullopt when the list is not one
// the document counts.
std::optional<std::string> Item(std::string_view list, int index, const settings::Texts& texts)
{
    // Profiles go by their own names, not by a counted text. An index past those names falls
    // through to the table, which has no row for profiles, and so gives nullopt.
    if (list == kProfiles && index < int(settings::kProfileNameKeys.size()))
        return texts.GetText(settings::kProfileNameKeys[std::size_t(index)]);
    for (const CountedList& counted : kCountedLists)
        if (counted.member == list)
            return settings::FormatWithInteger(texts.GetText(counted.textKey), index + 1);
    return std::nullopt;
}

} // namespace

// Joins the pointer's steps with commas and puts the reason last. A list name and the index after
// it become one phrase where Item knows the list: index 2 under macros is shown as number 3.
std::string ProfileTextError::DescribeIn(const settings::Texts& texts) const
{
    const std::vector<std::string> steps = Steps(pointer);
    std::string place;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        std::string words = steps[i];
        const std::optional<int> index = i + 1 < steps.size() ? Index(steps[i + 1]) : std::nullopt;
        if (index)
            if (std::optional<std::string> item = Item(steps[i], *index, texts)) {
                words = std::move(*item);
                // The index is already part of the phrase, so it is skipped as a step of its own.
                // Without a phrase from Item, both steps appear as written.
                ++i;
            }
        place += (place.empty() ? "" : ", ") + words;
    }
    return place.empty() ? reason : place + ": " + reason;
}

} // namespace vexlo::session
