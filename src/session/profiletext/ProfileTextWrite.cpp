// SPDX-License-Identifier: GPL-3.0-or-later

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <nlohmann/json.hpp>

#include "lighting/ShownValues.h"
#include "profiles/ProfileFormat.h"
#include "session/TextConversion.h"
#include "session/profiletext/ProfileText.h"
#include "session/profiletext/ProfileTextFields.h"
#include "session/profiletext/ProfileTextNames.h"

namespace vexlo::session {

namespace {

using Json = nlohmann::ordered_json;
using namespace profiletext;

std::string Hex(std::span<const std::uint8_t> bytes)
{
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

std::string ColourHex(lighting::Colour colour)
{
    const std::array<std::uint8_t, 3> rgb { lighting::RedOf(colour), lighting::GreenOf(colour),
        lighting::BlueOf(colour) };
    return Hex(rgb);
}

Json KeyOf(const ProfileTextNames& names, keys::KeyIndex index)
{
    if (const std::optional<std::string> name = names.EntryName(index))
        return *name;
    return index;
}

// One assignment: the key, the target's words, and the fields the words do not imply.
Json Assignment(const ProfileTextNames& names, keys::KeyIndex index, const keys::KeyEntry& entry,
    const profiles::KeyPathSlot& slot)
{
    Json json;
    json[kKey] = KeyOf(names, index);
    const std::string target = names.WriteTarget(entry, index);
    json[kTarget] = target;
    std::string error;
    const keys::KeyEntry implied = names.ReadTarget(target, index, &error).value_or(keys::KeyEntry {});
    const bool withText = profiles::CarriesText(entry.kind) && !slot.empty();
    if (withText)
        json[kText] = Utf16ToUtf8(slot.text);
    if (entry.aux != implied.aux)
        json[kCode] = entry.aux;
    // A text's place in the pool is the file's to choose; the value is set when it is written.
    if (entry.value != implied.value && !withText)
        json[kValue] = entry.value;
    if (entry.reserved1 != 0 || entry.reserved2 != 0)
        json[kReserved] = Json::array({ entry.reserved1, entry.reserved2 });
    return json;
}

Json Assignments(const ProfileTextNames& names, const profiles::ConfigImage& image, int table)
{
    Json list = Json::array();
    for (int index = 0; index < profiles::kEntriesPerTable; ++index) {
        const keys::KeyEntry entry = image.Entry(table, index);
        const profiles::KeyPathSlot& slot
            = image.keyPaths[std::size_t(profiles::GlobalEntryNumber(table, index))];
        if (entry != BaselineEntry(table, index) || (profiles::CarriesText(entry.kind) && !slot.empty()))
            list.push_back(Assignment(names, index, entry, slot));
    }
    return list;
}

Json Lighting(const ProfileTextNames& names, const lighting::LightingState& state)
{
    Json json;
    const std::string mode = names.ModeName(state.mode);
    if (mode.empty())
        json[kMode] = state.mode;
    else
        json[kMode] = mode;
    json[kBrightness] = state.brightness;
    // Speed, direction and report rate as the window shows them.
    json[kSpeed] = lighting::SpeedSliderOf(state.speed);
    json[kDirection] = lighting::DirectionWord(state.mode, state.direction);
    json[kMulticolour] = state.multicolour;
    json[kColour] = ColourHex(state.colour);
    json[kChoice] = kChoiceNames[std::min<std::size_t>(state.colourChoice, kChoiceNames.size() - 1)];
    json[kReportRate] = lighting::ReportRateHz(state.reportRate);
    return json;
}

Json KeyColours(const ProfileTextNames& names, const UserModeColours& colours)
{
    Json json = Json::object();
    for (std::size_t button = 0; button < colours.size(); ++button) {
        const std::optional<std::string> name = names.ColourKeyName(int(button));
        if (colours[button] && name)
            json[*name] = ColourHex(*colours[button]);
    }
    return json;
}

Json Macro(const ProfileTextNames& names, const macros::MacroRecord& macro)
{
    Json json;
    json[kId] = macro.id;
    json[kName] = Utf16ToUtf8(macro.name);
    json[kRepeat] = macro.repeatCount;
    if (macro.newMacroFlag != 0)
        json[kNewMacro] = macro.newMacroFlag;
    Json events = Json::array();
    for (const macros::MacroEvent& event : macro.events) {
        Json item;
        const std::optional<std::string> key = names.TargetKeyName(event.keyCode);
        if (key)
            item[kKey] = *key;
        else
            item[kKey] = event.keyCode;
        if (event.action == macros::kActionPress || event.action == macros::kActionRelease)
            item[kAction] = event.action == macros::kActionPress ? kPress : kRelease;
        else
            item[kAction] = event.action;
        item[kPause] = event.delay;
        events.push_back(std::move(item));
    }
    json[kEvents] = std::move(events);
    return json;
}

bool UsualDeviceBlock(const profiles::ConfigImage& image)
{
    std::vector<std::uint8_t> usual(profiles::kImageBlockSize);
    profiles::WriteDeviceBlock(usual);
    return std::equal(image.image.begin() + profiles::kDeviceBlockOffset,
        image.image.begin() + profiles::kDeviceBlockOffset + profiles::kDeviceBlockSize,
        usual.begin() + profiles::kDeviceBlockOffset);
}

} // namespace

std::optional<std::string> ReadProfileTextStream(std::istream& in)
{
    const std::size_t limit = kMaxProfileTextBytes + 1;
    std::string text(limit, '\0');
    in.read(text.data(), std::streamsize(limit));
    text.resize(std::size_t(in.gcount()));
    if (in.bad())
        return std::nullopt;
    return text;
}

std::string ProfileTextError::Describe() const
{
    return pointer.empty() ? reason : pointer + ": " + reason;
}

std::string WriteProfileText(const ProfileTextContent& content, const std::filesystem::path& programFolder)
{
    return WriteProfileText(content, ProfileTextNames(programFolder));
}

std::string WriteProfileText(const ProfileTextContent& content, const ProfileTextNames& names)
{
    const profiles::ConfigImage& image = content.image;
    Json document;
    document[kFormat] = kProfileTextFormat;
    Json profiles = Json::array();
    for (int p = 0; p < int(content.lighting.size()); ++p) {
        Json profile;
        profile[kProfile] = p + 1;
        if (content.lighting[std::size_t(p)])
            profile[kLighting] = Lighting(names, *content.lighting[std::size_t(p)]);
        if (content.keyColours[std::size_t(p)])
            profile[kKeyColours] = KeyColours(names, *content.keyColours[std::size_t(p)]);
        profile[kAssignments] = Assignments(names, image, p);
        profiles.push_back(std::move(profile));
    }
    document[kProfiles] = std::move(profiles);
    Json macros = Json::array();
    for (const macros::MacroRecord& macro : image.macros)
        macros.push_back(Macro(names, macro));
    document[kMacros] = std::move(macros);
    Json spare = Assignments(names, image, profiles::kKeyTableCount - 1);
    if (!spare.empty())
        document[kSpareTable] = std::move(spare);
    if (image.hasImage() && !UsualDeviceBlock(image))
        document[kDeviceBlock]
            = Hex(std::span(image.image).subspan(profiles::kDeviceBlockOffset, profiles::kDeviceBlockSize));
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

} // namespace vexlo::session
