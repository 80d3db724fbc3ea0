// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <string_view>

#include "keys/KeyEntry.h"

// Member names and fixed words of the profile text, shared by its writer and its reader.
namespace vexlo::session::profiletext {

inline constexpr std::string_view kFormat = "format";
inline constexpr std::string_view kProfiles = "profiles";
inline constexpr std::string_view kProfile = "profile";
inline constexpr std::string_view kLighting = "lighting";
inline constexpr std::string_view kAssignments = "assignments";
inline constexpr std::string_view kKeyColours = "keyColours";
inline constexpr std::string_view kFnKeyName = "Fn";
inline constexpr std::string_view kMacros = "macros";
inline constexpr std::string_view kSpareTable = "spareTable"; // the fourth key table, unused
inline constexpr std::string_view kDeviceBlock = "deviceBlock"; // only when not the usual one

inline constexpr std::string_view kKey = "key";
inline constexpr std::string_view kTarget = "target";
inline constexpr std::string_view kText = "text";
inline constexpr std::string_view kCode = "code";
inline constexpr std::string_view kValue = "value";
inline constexpr std::string_view kReserved = "reserved";

inline constexpr std::string_view kId = "id";
inline constexpr std::string_view kName = "name";
inline constexpr std::string_view kRepeat = "repeat";
inline constexpr std::string_view kNewMacro = "newMacro";
inline constexpr std::string_view kEvents = "events";
inline constexpr std::string_view kAction = "action";
inline constexpr std::string_view kPause = "pause";
inline constexpr std::string_view kPress = "press";
inline constexpr std::string_view kRelease = "release";

inline constexpr std::string_view kMode = "mode";
inline constexpr std::string_view kBrightness = "brightness";
inline constexpr std::string_view kSpeed = "speed";
inline constexpr std::string_view kDirection = "direction";
inline constexpr std::string_view kMulticolour = "multicolour";
inline constexpr std::string_view kColour = "colour";
inline constexpr std::string_view kChoice = "choice";
inline constexpr std::string_view kReportRate = "reportRate";
inline constexpr std::array<std::string_view, 4> kChoiceNames { "red", "yellow", "green", "blue" };

// The entry a table holds when nothing is assigned: tables 0 to 2 keep the macro keys'
// preset codes, the unused fourth table is all zero.
inline keys::KeyEntry BaselineEntry(int table, keys::KeyIndex index)
{
    constexpr int kSpareTableNumber = 3;
    return table == kSpareTableNumber ? keys::KeyEntry {} : keys::ClearedKeyTable()[std::size_t(index)];
}

} // namespace vexlo::session::profiletext
