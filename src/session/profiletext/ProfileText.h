// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "lighting/LightingRecord.h"
#include "lighting/UserColourFile.h"
#include "profiles/ConfigImage.h"

// Profiles kept as readable text (JSON) that can be shared, reviewed and kept in version
// control: the configuration image (assignments by key name, macros with their events and
// pauses, the texts of program and text keys) and, when it was read from a keyboard, each
// profile's lighting. docs/profile-text.schema.json describes the document. Names are the
// English ones of the language file (index 0), so a file reads the same in every language.
namespace vexlo::settings {
class Texts;
}

namespace vexlo::session {

class ProfileTextNames;

// The version this program writes. Format 2 gives the lighting's speed, direction and report
// rate as the window shows them (slider position, word, Hz); format 1, still read, gave the
// record's bytes.
inline constexpr int kProfileTextFormat = 2;
inline constexpr int kOldestProfileTextFormat = 1;
// Larger documents are refused unread (the largest image is far smaller as text).
inline constexpr std::size_t kMaxProfileTextBytes = std::size_t { 64 } << 20;

// Reads a document from a stream: at most one byte more than kMaxProfileTextBytes, so that
// a larger one is refused by its size. nullopt when the stream fails.
std::optional<std::string> ReadProfileTextStream(std::istream& in);

// The key colours of a profile's chosen user mode, by key button: the 105 main keys in the
// key buttons' order, then Fn. A document may give some keys only.
using UserModeColours = std::array<std::optional<lighting::Colour>, lighting::UserColourFile::kModeKeys>;

// What a document holds: the image, and the lighting and user-mode key colours of the
// profiles that carry them.
struct ProfileTextContent {
    profiles::ConfigImage image;
    std::array<std::optional<lighting::LightingState>, 3> lighting;
    std::array<std::optional<UserModeColours>, 3> keyColours;
};

// Where a document is refused and why: a JSON pointer ("/macros/2/events/7/pause", "" for
// the whole document) and one line ("pause 40001 is above 40000 ms").
struct ProfileTextError {
    std::string pointer;
    std::string reason;
    // "<pointer>: <reason>", "<reason>" for the whole document.
    std::string Describe() const;
    // The same with the place in the words of the language file and counted from 1, as the
    // window shows it: "/profiles/0/lighting/brightness" is "Profile 1, lighting,
    // brightness"; members keep the names the document gives them.
    std::string DescribeIn(const settings::Texts& texts) const;
};

// The document of content: JSON with two-space indentation and a final line break. Every
// image this program can load becomes a document that ReadProfileText turns back into an
// image that saves to the same bytes. Names come from the language file in programFolder.
// The caller holds content.image's CfgLock.
std::string WriteProfileText(const ProfileTextContent& content, const std::filesystem::path& programFolder);
// The same with names read once for many documents.
std::string WriteProfileText(const ProfileTextContent& content, const ProfileTextNames& names);

// Reads and checks a whole document before anything is used: format version, every
// assignment, macro and lighting value. Returns the content (its image an empty profile
// with the document's tables, macros and texts), or nullopt with *error naming the first bad
// place. Never throws.
std::optional<ProfileTextContent> ReadProfileText(
    std::string_view text, const std::filesystem::path& programFolder, ProfileTextError* error);
std::optional<ProfileTextContent> ReadProfileText(
    std::string_view text, const ProfileTextNames& names, ProfileTextError* error);

} // namespace vexlo::session
