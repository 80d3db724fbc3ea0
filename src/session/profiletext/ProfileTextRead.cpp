// SPDX-License-Identifier: GPL-3.0-or-later

#include <algorithm>
#include <initializer_list>
#include <set>

#include <nlohmann/json.hpp>

#include "lighting/ShownValues.h"
#include "profiles/ProfileFormat.h"
#include "session/TextConversion.h"
#include "session/profiletext/ProfileText.h"
#include "session/profiletext/ProfileTextFields.h"
#include "session/profiletext/ProfileTextNames.h"

namespace vexlo::session {

namespace {

using Json = nlohmann::json;
using namespace profiletext;

// Turns the JSON text of a profile document into a ProfileTextContent, or refuses it with a JSON
// pointer and a reason. ReadProfileText limits the size and parses the text; a Reader then walks
// down from Document, with a method for each kind of part. A method that refuses returns false and
// its callers return at once, so nothing after the first fault is read. Document has to read the
// format number before the rest, because it decides how Lighting takes speed, direction and report
// rate. Names of keys, targets and modes are resolved through ProfileTextNames.
constexpr std::size_t kDeviceBlockHexDigits = profiles::kDeviceBlockSize * 2;

// A JSON pointer one step further: "/macros" + 2 gives "/macros/2".
std::string At(const std::string& pointer, std::string_view member)
{
    // Member names can be free text, such as the key names under the key colours. Escaping keeps a
    // name like "a/b" one step ("a~1b"), which Steps turns back when the place is described.
    std::string escaped;
    for (const char c : member) {
        if (c == '~')
            escaped += "~0";
        else if (c == '/')
            escaped += "~1";
        else
            escaped += c;
    }
    return pointer + "/" + escaped;
}

// A value as the document gives it, for a message.
std::string Dump(const Json& value)
{
    // The indent of -1 keeps the value on one line, and the replace handler puts a substitute
    // character for invalid UTF-8 where the default would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string At(const std::string& pointer, std::size_t index)
{
    return pointer + "/" + std::to_string(index);
}

// Two digits make a byte, in either case: "1aF0" gives 0x1A and 0xF0. Odd length or another
// character gives nullopt, but an empty text gives an empty list, so callers check the length
// themselves.
std::optional<std::vector<std::uint8_t>> FromHex(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        for (const char c : text.substr(i, 2)) {
            const int digit = (c >= '0' && c <= '9') ? c - '0'
                : (c >= 'a' && c <= 'f')             ? c - 'a' + 10
                : (c >= 'A' && c <= 'F')             ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return std::nullopt;
            // The first digit moves up to the high half as the second comes in: "1a" goes from 1
            // to 1 << 4 | 10 = 26.
            value = value << 4 | unsigned(digit);
        }
        bytes.push_back(std::uint8_t(value));
    }
    return bytes;
}

// Reads a document into content, member by member; the first refusal is kept.
class Reader {
public:
    Reader(const ProfileTextNames& names, ProfileTextError* error)
        : names_(names)
        , error_(error)
    {
    }

    bool Document(const Json& document, ProfileTextContent& content);

private:
    // Returns false so that a check can report and leave in one statement. It overwrites what
    // *error holds, so the first refusal survives only because each caller returns as soon as it
    // sees false.
    bool Fail(const std::string& pointer, std::string reason)
    {
        if (error_)
            *error_ = { pointer, std::move(reason) };
        return false;
    }

    bool Object(const Json& json, const std::string& pointer, std::initializer_list<std::string_view> members,
        std::initializer_list<std::string_view> required);
    bool Array(const Json& json, const std::string& pointer);
    bool Integer(
        const Json& json, const std::string& pointer, long long low, long long high, long long* value);
    bool String(const Json& json, const std::string& pointer, std::string* value);

    bool Profile(const Json& json, const std::string& pointer, int profile, ProfileTextContent& content);
    bool Assignments(const Json& json, const std::string& pointer, int table, profiles::ConfigImage& image);
    // The set `seen` belongs to one list and holds the entries it has assigned so far.
    bool Assignment(const Json& json, const std::string& pointer, int table, std::set<keys::KeyIndex>& seen,
        profiles::ConfigImage& image);
    bool Lighting(const Json& json, const std::string& pointer, lighting::LightingState& state);
    bool KeyColours(const Json& json, const std::string& pointer, UserModeColours& colours);
    bool Macros(const Json& json, const std::string& pointer, std::vector<macros::MacroRecord>& list);
    bool Macro(const Json& json, const std::string& pointer, macros::MacroRecord& macro);
    bool Event(const Json& json, const std::string& pointer, macros::MacroEvent& event);
    bool Colour(const Json& json, const std::string& pointer, lighting::Colour* colour);

    // The lighting's speed, direction and report rate in the window's terms (format 2 on)
    // or as the record's bytes (format 1).
    bool ShownLighting(const Json& json, const std::string& pointer, lighting::LightingState& state);
    bool RecordLighting(const Json& json, const std::string& pointer, lighting::LightingState& state);

    const ProfileTextNames& names_;
    ProfileTextError* error_;
    // Set by Document before any profile is read; Lighting chooses between the two readers by it.
    int format_ = kProfileTextFormat;
};

// Refuses members outside the given list, so a misspelt optional member is reported and not
// silently skipped. Unknown members are looked for first: a misspelt required member is reported
// under the name the document uses, not as missing.
bool Reader::Object(const Json& json, const std::string& pointer,
    std::initializer_list<std::string_view> members, std::initializer_list<std::string_view> required)
{
    if (!json.is_object())
        return Fail(pointer, "must be an object");
    for (const auto& [name, value] : json.items())
        if (std::find(members.begin(), members.end(), name) == members.end())
            return Fail(At(pointer, name), "unknown member '" + name + "'");
    for (const std::string_view name : required)
        if (!json.contains(name))
            return Fail(pointer, "missing member '" + std::string(name) + "'");
    return true;
}

bool Reader::Array(const Json& json, const std::string& pointer)
{
    return json.is_array() || Fail(pointer, "must be an array");
}

// Reads a whole number with both limits included and leaves *value alone on a refusal. A number
// written as 5.0 is a float to the JSON library and is refused. `high` must not be negative, since
// it is compared as unsigned below.
bool Reader::Integer(
    const Json& json, const std::string& pointer, long long low, long long high, long long* value)
{
    if (!json.is_number_integer())
        return Fail(
            pointer, "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    // The parser keeps non-negative numbers as unsigned 64-bit, which can exceed a long long. They
    // are compared with `high` before any conversion: 9223372036854775808 would otherwise turn
    // negative and be reported as below `low`.
    const bool negative = json.is_number_integer() && !json.is_number_unsigned() && json.get<long long>() < 0;
    if (!negative && json.get<unsigned long long>() > static_cast<unsigned long long>(high))
        return Fail(
            pointer, std::to_string(json.get<unsigned long long>()) + " is above " + std::to_string(high));
    const long long number
        = negative ? json.get<long long>() : static_cast<long long>(json.get<unsigned long long>());
    if (number < low)
        return Fail(pointer, std::to_string(number) + " is below " + std::to_string(low));
    *value = number;
    return true;
}

bool Reader::String(const Json& json, const std::string& pointer, std::string* value)
{
    if (!json.is_string())
        return Fail(pointer, "must be a string");
    *value = json.get<std::string>();
    return true;
}

// Checks the format, fills the image with baseline entries, then reads profiles, macros, the spare
// table and the device block in that order. The last two may be absent, and the image then keeps
// what it had for the device block and the baseline for the spare table.
bool Reader::Document(const Json& document, ProfileTextContent& content)
{
    // The version comes first: a newer document may have members this program does not know.
    if (!document.is_object())
        return Fail("", "must be an object");
    if (!document.contains(kFormat))
        return Fail("", "missing member 'format'");
    const Json& format = document.at(kFormat);
    if (!format.is_number_integer() || format.get<long long>() < kOldestProfileTextFormat
        || format.get<long long>() > kProfileTextFormat)
        return Fail(At("", kFormat),
            "format " + Dump(format) + " is not supported (this program reads formats "
                + std::to_string(kOldestProfileTextFormat) + " to " + std::to_string(kProfileTextFormat)
                + ")");
    // The range check above makes the narrowing to int harmless, and the value must be in place
    // before Profile reaches the lighting.
    format_ = int(format.get<long long>());
    // The format is allowed here but not listed as required, because its presence has been checked
    // already.
    if (!Object(
            document, "", { kFormat, kProfiles, kMacros, kSpareTable, kDeviceBlock }, { kProfiles, kMacros }))
        return false;

    profiles::ConfigImage& image = content.image;
    // Held until the method returns, so the methods called below fill the image's entries, texts
    // and macros under this lock and do not take it themselves.
    std::lock_guard lock(image.CfgLock);
    // Every entry of every table starts from its baseline, so a key the document does not list
    // ends up with that and not with whatever the image held. Assignment then overwrites the
    // listed ones, which is why this has to come first.
    for (int table = 0; table < profiles::kKeyTableCount; ++table)
        for (keys::KeyIndex index = 0; index < profiles::kEntriesPerTable; ++index)
            image.SetEntry(table, index, BaselineEntry(table, index));

    const Json& profiles = document.at(kProfiles);
    const std::string profilesAt = At("", kProfiles);
    if (!Array(profiles, profilesAt))
        return false;
    // A profile's place in the array is its number, so a shorter or longer list is refused and `p`
    // stays a valid index into lighting.
    if (profiles.size() != content.lighting.size())
        return Fail(profilesAt, "must list the " + std::to_string(content.lighting.size()) + " profiles");
    for (std::size_t p = 0; p < profiles.size(); ++p)
        if (!Profile(profiles[p], At(profilesAt, p), int(p), content))
            return false;
    if (!Macros(document.at(kMacros), At("", kMacros), image.macros))
        return false;
    // The spare table is the last key table and goes through the same reader as a profile's
    // assignments.
    if (document.contains(kSpareTable)
        && !Assignments(document.at(kSpareTable), At("", kSpareTable), profiles::kKeyTableCount - 1, image))
        return false;
    if (document.contains(kDeviceBlock)) {
        const std::string at = At("", kDeviceBlock);
        std::string hex;
        if (!String(document.at(kDeviceBlock), at, &hex))
            return false;
        const std::optional<std::vector<std::uint8_t>> bytes = FromHex(hex);
        // FromHex accepts any even length, so the digit count is checked too. It makes the copy
        // below exactly kDeviceBlockSize bytes long; a longer text would overwrite what follows
        // the block in the image.
        if (!bytes || hex.size() != kDeviceBlockHexDigits)
            return Fail(at, "must be " + std::to_string(kDeviceBlockHexDigits) + " hex digits");
        std::copy(bytes->begin(), bytes->end(), image.image.begin() + profiles::kDeviceBlockOffset);
    }
    return true;
}

// Lighting and key colours are optional. When one is absent its slot in the content is not set,
// and an import leaves that part of the profile alone; the assignments are required, though the
// list may be empty.
bool Reader::Profile(const Json& json, const std::string& pointer, int profile, ProfileTextContent& content)
{
    if (!Object(
            json, pointer, { kProfile, kLighting, kKeyColours, kAssignments }, { kProfile, kAssignments }))
        return false;
    const Json& number = json.at(kProfile);
    // The document counts profiles from 1 and the array from 0, so the item at index 0 must say 1.
    // This catches a list whose profiles were reordered or copied without changing their numbers.
    if (!number.is_number_integer() || number.get<long long>() != profile + 1)
        return Fail(At(pointer, kProfile),
            "must be " + std::to_string(profile + 1) + " here (profiles are listed in order)");
    if (json.contains(kLighting)) {
        lighting::LightingState state;
        if (!Lighting(json.at(kLighting), At(pointer, kLighting), state))
            return false;
        content.lighting[std::size_t(profile)] = state;
    }
    if (json.contains(kKeyColours)) {
        // Starts with no colour for any button. Buttons the document does not name stay that way,
        // and WriteUserModeColours passes over them.
        UserModeColours colours {};
        if (!KeyColours(json.at(kKeyColours), At(pointer, kKeyColours), colours))
            return false;
        content.keyColours[std::size_t(profile)] = colours;
    }
    return Assignments(json.at(kAssignments), At(pointer, kAssignments), profile, content.image);
}

bool Reader::Assignments(
    const Json& json, const std::string& pointer, int table, profiles::ConfigImage& image)
{
    if (!Array(json, pointer))
        return false;
    // A new set for each list: the same key may be assigned in several profiles, but only once in
    // each.
    std::set<keys::KeyIndex> seen;
    for (std::size_t i = 0; i < json.size(); ++i)
        if (!Assignment(json[i], At(pointer, i), table, seen, image))
            return false;
    return true;
}

// Finds the entry number, lets the target give a complete entry, then replaces single fields by
// the optional code, value and reserved members. The entry is stored last, so a refused assignment
// does not change its table entry.
bool Reader::Assignment(const Json& json, const std::string& pointer, int table,
    std::set<keys::KeyIndex>& seen, profiles::ConfigImage& image)
{
    if (!Object(json, pointer, { kKey, kTarget, kText, kCode, kValue, kReserved }, { kKey, kTarget }))
        return false;
    const Json& key = json.at(kKey);
    const std::string keyAt = At(pointer, kKey);
    keys::KeyIndex index = 0;
    if (key.is_string()) {
        const std::optional<keys::KeyIndex> found = names_.FindEntry(key.get<std::string>());
        if (!found)
            return Fail(keyAt, "no key is called '" + key.get<std::string>() + "'");
        index = *found;
    } else {
        long long number = 0;
        // Checked ahead of Integer because its message would ask only for a whole number, while a
        // key name is allowed here as well.
        if (!key.is_number_integer())
            return Fail(keyAt, "must be a key name or an entry number");
        if (!Integer(key, keyAt, 0, profiles::kEntriesPerTable - 1, &number))
            return false;
        index = keys::KeyIndex(number);
    }
    // The set holds entry numbers, not the words of the document, so a key given once by name and
    // once by its number is also found to be assigned twice.
    if (!seen.insert(index).second)
        return Fail(keyAt, "this key is assigned twice in the list");

    std::string target;
    if (!String(json.at(kTarget), At(pointer, kTarget), &target))
        return false;
    std::string why;
    // ReadTarget needs the entry's index as well as the words, because some fields come from that
    // key's own cleared entry.
    std::optional<keys::KeyEntry> entry = names_.ReadTarget(target, index, &why);
    if (!entry)
        return Fail(At(pointer, kTarget), why);
    long long number = 0;
    // Overrides the second field that the target gave. The limits are those of 16 bits, so the
    // cast loses nothing.
    if (json.contains(kCode)) {
        if (!Integer(json.at(kCode), At(pointer, kCode), 0, 0xFFFF, &number))
            return false;
        entry->aux = std::uint16_t(number);
    }
    if (json.contains(kValue)) {
        if (!Integer(json.at(kValue), At(pointer, kValue), INT32_MIN, INT32_MAX, &number))
            return false;
        entry->value = std::int32_t(number);
    }
    if (json.contains(kReserved)) {
        const Json& reserved = json.at(kReserved);
        const std::string at = At(pointer, kReserved);
        // The size is checked before the two elements are read, since indexing a constant JSON
        // array past its end is undefined.
        if (!reserved.is_array() || reserved.size() != 2)
            return Fail(at, "must be an array of two numbers");
        long long first = 0;
        long long second = 0;
        if (!Integer(reserved[0], At(at, 0), INT32_MIN, INT32_MAX, &first)
            || !Integer(reserved[1], At(at, 1), INT32_MIN, INT32_MAX, &second))
            return false;
        entry->reserved1 = std::int32_t(first);
        entry->reserved2 = std::int32_t(second);
    }
    // Key texts are kept under one number that runs across the tables, while SetEntry takes table
    // and index separately.
    const int globalEntry = profiles::GlobalEntryNumber(table, index);
    if (json.contains(kText)) {
        const std::string at = At(pointer, kText);
        std::string text;
        if (!String(json.at(kText), at, &text))
            return false;
        // The kind comes from the target read above, so this check has to follow ReadTarget.
        if (!profiles::CarriesText(entry->kind))
            return Fail(at, "only a program or text target carries a text");
        // The length limit applies to UTF-16 units, not to bytes or visible characters: a
        // character outside the basic plane, such as most emoji, counts as two.
        const std::u16string wide = Utf8ToUtf16(text);
        // JSON can carry this character as an escape, so it may well arrive in a valid document.
        if (wide.find(u'\0') != std::u16string::npos)
            return Fail(at, "a text cannot hold the character U+0000");
        if (wide.size() > profiles::kMaxKeyTextChars)
            return Fail(
                at, "a text holds at most " + std::to_string(profiles::kMaxKeyTextChars) + " characters");
        image.SetKeyPath(globalEntry, wide);
    }
    image.SetEntry(table, index, *entry);
    return true;
}

// Takes exactly three bytes, red first: "FF8000" gives 255, 128, 0. A leading "#" is refused, as
// is the three-digit short form, because both have an odd number of characters.
bool Reader::Colour(const Json& json, const std::string& pointer, lighting::Colour* colour)
{
    std::string hex;
    if (!String(json, pointer, &hex))
        return false;
    const std::optional<std::vector<std::uint8_t>> rgb = FromHex(hex);
    if (!rgb || rgb->size() != 3)
        return Fail(pointer, "must be a colour RRGGBB in hex, not '" + hex + "'");
    *colour = lighting::MakeColour((*rgb)[0], (*rgb)[1], (*rgb)[2]);
    return true;
}

// Fills the state field by field and may leave it half done on a refusal; Profile hands over a
// local state and keeps it only on success.
bool Reader::Lighting(const Json& json, const std::string& pointer, lighting::LightingState& state)
{
    const std::initializer_list<std::string_view> members { kMode, kBrightness, kSpeed, kDirection,
        kMulticolour, kColour, kChoice, kReportRate };
    // The same list serves as allowed and as required members, so lighting is given whole or not
    // at all.
    if (!Object(json, pointer, members, members))
        return false;
    const Json& mode = json.at(kMode);
    const std::string modeAt = At(pointer, kMode);
    if (!mode.is_string())
        return Fail(modeAt, "must be the name of a lighting mode, not " + Dump(mode));
    const std::optional<std::uint8_t> code = names_.FindMode(mode.get<std::string>());
    if (!code)
        return Fail(modeAt, "unknown lighting mode '" + mode.get<std::string>() + "'");
    state.mode = *code;
    long long number = 0;
    if (!Integer(json.at(kBrightness), At(pointer, kBrightness), 0, lighting::kMaxBrightness, &number))
        return false;
    state.brightness = std::uint8_t(number);
    if (!(format_ == kOldestProfileTextFormat ? RecordLighting(json, pointer, state)
                                              : ShownLighting(json, pointer, state)))
        return false;
    if (!json.at(kMulticolour).is_boolean())
        return Fail(At(pointer, kMulticolour), "must be true or false");
    state.multicolour = json.at(kMulticolour).get<bool>();
    if (!Colour(json.at(kColour), At(pointer, kColour), &state.colour))
        return false;
    std::string choice;
    if (!String(json.at(kChoice), At(pointer, kChoice), &choice))
        return false;
    const auto named = std::find(kChoiceNames.begin(), kChoiceNames.end(), choice);
    if (named == kChoiceNames.end())
        return Fail(At(pointer, kChoice), "must be red, yellow, green or blue");
    // The stored number is the name's position in kChoiceNames, so the first name gives 0. The
    // order of that list is therefore part of what a document means.
    state.colourChoice = std::uint8_t(named - kChoiceNames.begin());
    return true;
}

// Converts the values shown to the user into the record's bytes. The conversions for direction and
// rate answer nullopt for a word or number they do not know, and that becomes the refusal.
bool Reader::ShownLighting(const Json& json, const std::string& pointer, lighting::LightingState& state)
{
    long long number = 0;
    if (!Integer(json.at(kSpeed), At(pointer, kSpeed), 0, lighting::kMaxSpeed, &number))
        return false;
    state.speed = lighting::SpeedOfSlider(int(number));
    const Json& direction = json.at(kDirection);
    // The type is tested before get, which throws on the wrong type. No Reader method catches
    // that, and ReadProfileText guards only the parsing, so a missing test would let the exception
    // out to the caller.
    const std::optional<std::uint8_t> byte
        = direction.is_string() ? lighting::DirectionOfWord(direction.get<std::string>()) : std::nullopt;
    if (!byte)
        return Fail(At(pointer, kDirection), "must be left, right, up, down, spread or converge");
    state.direction = *byte;
    const std::string rateAt = At(pointer, kReportRate);
    const Json& rate = json.at(kReportRate);
    const std::optional<std::uint8_t> code
        = rate.is_number_integer() ? lighting::ReportRateOfHz(rate.get<long long>()) : std::nullopt;
    if (!code)
        return Fail(rateAt, "must be 1000, 500, 250 or 125 (Hz)");
    state.reportRate = *code;
    return true;
}

// Takes the numbers as the bytes themselves, without the slider, word or Hz conversions that
// ShownLighting applies.
bool Reader::RecordLighting(const Json& json, const std::string& pointer, lighting::LightingState& state)
{
    long long number = 0;
    if (!Integer(json.at(kSpeed), At(pointer, kSpeed), 0, lighting::kMaxSpeed, &number))
        return false;
    state.speed = std::uint8_t(number);
    const std::string directionAt = At(pointer, kDirection);
    if (!Integer(json.at(kDirection), directionAt, 0, lighting::kDirectionForward, &number))
        return false;
    // The range check lets everything between the two ends through; this leaves only the ends, so
    // 128 is refused here and 256 above.
    if (number != lighting::kDirectionBackward && number != lighting::kDirectionForward)
        return Fail(directionAt, "must be 0 or 255");
    state.direction = std::uint8_t(number);
    if (!Integer(json.at(kReportRate), At(pointer, kReportRate), 0, lighting::kMaxReportRate, &number))
        return false;
    state.reportRate = std::uint8_t(number);
    return true;
}

// Does not use Object, because the member names are key names to be looked up and not a fixed set.
// An empty object is accepted and gives no colours.
bool Reader::KeyColours(const Json& json, const std::string& pointer, UserModeColours& colours)
{
    if (!json.is_object())
        return Fail(pointer, "must be an object of key names and colours");
    for (const auto& [name, value] : json.items()) {
        const std::optional<int> button = names_.FindColourKey(name);
        if (!button)
            return Fail(At(pointer, name), "no key is called '" + name + "'");
        lighting::Colour colour = 0;
        if (!Colour(value, At(pointer, name), &colour))
            return false;
        // The button number that FindColourKey gives, 0 to 105, is also the position in the
        // colours.
        colours[std::size_t(*button)] = colour;
    }
    return true;
}

// Reads the macros in document order and replaces what the list held. An empty array is valid and
// leaves no macros.
bool Reader::Macros(const Json& json, const std::string& pointer, std::vector<macros::MacroRecord>& list)
{
    if (!Array(json, pointer))
        return false;
    if (json.size() > std::size_t(macros::MAX_MACROS))
        return Fail(pointer,
            std::to_string(json.size()) + " macros; a profile holds at most "
                + std::to_string(macros::MAX_MACROS));
    std::set<int> ids;
    // The list gets its full size first, so each macro is read in place and index `i` is the same
    // in the document and in the list.
    list.assign(json.size(), {});
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (!Macro(json[i], At(pointer, i), list[i]))
            return false;
        // Assignments name a macro by its id ("macro:2:1"), so an id used twice would leave open
        // which macro is meant.
        if (!ids.insert(list[i].id).second)
            return Fail(
                At(At(pointer, i), kId), "id " + std::to_string(list[i].id) + " is used by two macros");
    }
    return true;
}

// Reads the fields in turn and the events last. The new-macro number is optional; when it is
// absent the macro keeps the value it was created with.
bool Reader::Macro(const Json& json, const std::string& pointer, macros::MacroRecord& macro)
{
    if (!Object(json, pointer, { kId, kName, kRepeat, kNewMacro, kEvents }, { kId, kName, kRepeat, kEvents }))
        return false;
    long long number = 0;
    if (!Integer(json.at(kId), At(pointer, kId), 1, macros::MAX_MACROS, &number))
        return false;
    macro.id = std::uint16_t(number);
    std::string name;
    if (!String(json.at(kName), At(pointer, kName), &name))
        return false;
    macro.name = Utf8ToUtf16(name);
    if (macro.name.find(u'\0') != std::u16string::npos)
        return Fail(At(pointer, kName), "a name cannot hold the character U+0000");
    // Counted after the conversion, so the limit is in UTF-16 units as it is for a key's text.
    if (macro.name.size() > std::size_t(macros::kMaxMacroNameChars))
        return Fail(At(pointer, kName),
            "a name holds at most " + std::to_string(macros::kMaxMacroNameChars) + " characters");
    if (!Integer(json.at(kRepeat), At(pointer, kRepeat), macros::kMinRepeatCount, macros::kMaxRepeatCount,
            &number))
        return false;
    macro.repeatCount = std::uint8_t(number);
    if (json.contains(kNewMacro)) {
        if (!Integer(json.at(kNewMacro), At(pointer, kNewMacro), 0, 0xFFFF, &number))
            return false;
        macro.newMacroFlag = std::uint16_t(number);
    }
    const Json& events = json.at(kEvents);
    const std::string eventsAt = At(pointer, kEvents);
    if (!Array(events, eventsAt))
        return false;
    // Checked before the resize, so an overlong list is refused without making room for its
    // events.
    if (events.size() > std::size_t(macros::MAX_MACRO_EVENTS))
        return Fail(eventsAt,
            std::to_string(events.size()) + " events; a macro holds at most "
                + std::to_string(macros::MAX_MACRO_EVENTS));
    macro.events.resize(events.size());
    for (std::size_t i = 0; i < events.size(); ++i)
        if (!Event(events[i], At(eventsAt, i), macro.events[i]))
            return false;
    return true;
}

// An event needs all three members. Its key is a key code, looked up among the target keys, and
// not the entry number an assignment uses; the same name may therefore stand for different numbers
// in the two places.
bool Reader::Event(const Json& json, const std::string& pointer, macros::MacroEvent& event)
{
    if (!Object(json, pointer, { kKey, kAction, kPause }, { kKey, kAction, kPause }))
        return false;
    const Json& key = json.at(kKey);
    const std::string keyAt = At(pointer, kKey);
    long long number = 0;
    if (key.is_string()) {
        const std::optional<keys::KeyCode> code = names_.FindTargetKey(key.get<std::string>());
        if (!code)
            return Fail(keyAt, "no key is called '" + key.get<std::string>() + "'");
        event.keyCode = *code;
    } else if (key.is_number_integer()) {
        if (!Integer(key, keyAt, 0, 0xFFFF, &number))
            return false;
        event.keyCode = keys::KeyCode(number);
    } else {
        return Fail(keyAt, "must be a key name or a key code");
    }
    const Json& action = json.at(kAction);
    // A value that is not a string becomes an empty word, which then fails the comparison like any
    // unknown word and gets the same message.
    const std::string word = action.is_string() ? action.get<std::string>() : std::string();
    if (word != kPress && word != kRelease)
        return Fail(At(pointer, kAction), "must be \"press\" or \"release\"");
    event.action = word == kPress ? macros::kActionPress : macros::kActionRelease;
    const std::string pauseAt = At(pointer, kPause);
    if (!Integer(json.at(kPause), pauseAt, 0, macros::MAX_EVENT_DELAY, &number))
        return false;
    event.delay = std::int32_t(number);
    return true;
}

} // namespace

// Reads the language file for the names on each call. A caller with several documents can make one
// ProfileTextNames and use the other overload. The temporary lives until the call returns, which
// is as long as the Reader needs its reference.
std::optional<ProfileTextContent> ReadProfileText(
    std::string_view text, const std::filesystem::path& programFolder, ProfileTextError* error)
{
    return ReadProfileText(text, ProfileTextNames(programFolder), error);
}

// The error may be null when the caller wants only the outcome. When it is given, it is written
// only on a refusal.
std::optional<ProfileTextContent> ReadProfileText(
    std::string_view text, const ProfileTextNames& names, ProfileTextError* error)
{
    // Tested before parsing, so an oversized text never costs the memory of a JSON tree. The shift
    // turns bytes into MiB: 4194304 >> 20 is 4.
    if (text.size() > kMaxProfileTextBytes) {
        if (error)
            *error = { "",
                "the document is larger than " + std::to_string(kMaxProfileTextBytes >> 20) + " MiB" };
        return std::nullopt;
    }
    // The parser throws for a broken document and also for a number beyond a double
    // ("1e999"), which it reports even when told not to throw.
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::exception& e) {
        if (error)
            *error = { "", "not JSON (" + std::string(e.what()) + ")" };
        return std::nullopt;
    }
    // The content is local, so one that was half filled when the Reader refused is dropped and
    // never reaches the caller.
    ProfileTextContent content;
    Reader reader(names, error);
    if (!reader.Document(document, content))
        return std::nullopt;
    return content;
}

} // namespace vexlo::session
