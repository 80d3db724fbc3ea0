// SPDX-License-Identifier: GPL-3.0-or-later

#include "SessionFixture.h"

#include <nlohmann/json.hpp>

#include "keys/KeyTables.h"
#include "profiles/KeyboardProfiles.h"
#include "profiles/ProfileFile.h"
#include "session/profiletext/ProfileText.h"
#include "settings/Language.h"
#include "settings/Texts.h"

namespace vexlo::session::test {
namespace {

using Json = nlohmann::json;

// Converts profile contents to the JSON document and back, and checks that nothing is lost, that
// values read as the window shows them, and that a bad document is refused with its place and
// reason. WriteProfileText() builds the text from an image, lighting and key colours, using names
// from the language file in the program folder. ReadProfileText() turns it back, or returns
// nothing and fills in the error. The tests hold the image's CfgLock while it is loaded, written
// as text or saved.
constexpr keys::KeyIndex kIndexA = 0x1E;
constexpr keys::KeyIndex kIndexB = 0x30;
constexpr keys::KeyIndex kIndexG1 = keys::kFirstMacroKeyIndex;
// An index says whose entry is set, a code what that entry stands for: index A with this code
// reads as key "A" with the target "key:Left Ctrl" in the document.
constexpr keys::KeyCode kCodeLeftCtrl = 0x01D;

// Reads in binary mode, so that files are compared byte for byte without any newline conversion.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

// A macro of two events on the A key. Its second pause of 40000 is the largest the document
// accepts; 40001 is refused in a test below.
macros::MacroRecord Macro(std::uint16_t id, std::u16string name)
{
    macros::MacroRecord macro;
    macro.id = id;
    macro.name = std::move(name);
    macro.repeatCount = 3;
    macro.events = { { 25, 0x01E, macros::kActionPress }, { 40000, 0x01E, macros::kActionRelease } };
    return macro;
}

// The program's own language file, so that names are those every user's documents carry.
class ProfileTextTest : public SessionTest {
protected:
    ProfileTextTest()
    {
        // Overwriting is asked for because copy_file() otherwise fails when the target exists.
        std::filesystem::copy_file(std::filesystem::path(VEXLO_SOURCE_DIR) / "data" / "Lang0409.ini",
            paths.programFolder / "Lang0409.ini", std::filesystem::copy_options::overwrite_existing);
    }

    std::string TextOfFile(const std::filesystem::path& file)
    {
        ProfileTextContent content;
        std::lock_guard lock(content.image.CfgLock);
        // The image is cleared before the file is loaded, so the text shows only what the file
        // holds.
        content.image.ReleaseAll();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a string.
        EXPECT_EQ(profiles::LoadProfileFile(content.image, file), 1);
        return WriteProfileText(content, paths.programFolder);
    }

    // A profile file, as JSON and back as a profile file; the bytes of both files.
    void ExpectRoundTrip(const std::filesystem::path& file)
    {
        SCOPED_TRACE(file.filename().string());
        ProfileTextError error;
        std::optional<ProfileTextContent> read
            = ReadProfileText(TextOfFile(file), paths.programFolder, &error);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next file.
        ASSERT_TRUE(read) << error.Describe();
        const std::filesystem::path again = root / "again.vxl";
        std::lock_guard lock(read->image.CfgLock);
        ASSERT_EQ(profiles::SaveProfileFile(read->image, again), 1);
        EXPECT_EQ(ReadBytes(again), ReadBytes(file));
    }

    // An image with something of every kind the window stores, in three profiles.
    void FillImage(profiles::ConfigImage& image)
    {
        // Takes the lock itself, so callers call it first and lock afterwards for writing the
        // text.
        std::lock_guard lock(image.CfgLock);
        image.SetEntry(0, kIndexA, { keys::KIND_KEY, 0, kCodeLeftCtrl, 0, 0 });
        image.SetEntry(0, kIndexB, { keys::KIND_DISABLED, 0, 0, 0, 0 });
        image.SetEntry(1, kIndexA, { keys::KIND_KEY, 0, keys::kCodeWheelUp, 0, 0 });
        // The third value is the macro's id: this entry reads as "macro:2" in the document. The
        // second value has to survive as well, since whole entries are compared after reading.
        image.SetEntry(1, kIndexG1, { keys::KIND_MACRO, 0x0301, 2, 0, 0 }); // as read from a keyboard
        image.SetEntry(1, kIndexB, { keys::KIND_MACRO, 4, 1, 0, 0 });
        image.SetEntry(2, kIndexA, { keys::KIND_MEDIA, 0, 3, 0, 0 });
        image.SetEntry(2, kIndexB, { keys::KIND_FUNCTION, 0, 5, 0, 0 });
        image.SetEntry(2, kIndexG1 + 1, { keys::KIND_STOP_MACRO, 0x0302, 0, 0, 0 });
        image.SetEntry(0, 0x3B, { keys::KIND_PROGRAM, 0, 0, 0, 0 });
        // The path is kept apart from the entry, under one number made from table and key, so both
        // have to be set for the same key.
        image.SetKeyPath(profiles::GlobalEntryNumber(0, 0x3B), u"/usr/bin/gnome-calculator");
        image.SetEntry(2, 0x3C, { keys::KIND_TEXT, 0, 0, 0, 0 });
        // Quotes, a slash and characters outside ASCII make the text pass through JSON escaping
        // and the change of encoding in both directions.
        image.SetKeyPath(profiles::GlobalEntryNumber(2, 0x3C), u"Grüße, \"friends\" / ünïcødé ✓");
        // These ids are the ones that the macro entries above refer to.
        image.macros = { Macro(1, u"Hello"), Macro(2, u"Zwei & drei") };
    }
};

TEST_F(ProfileTextTest, EveryBackupComesBackByteForByte)
{
    // The window's backup: texts, macros, macro keys, every kind of target.
    ConfigSession& s = Synced();
    FillImage(s.Context().Image());
    const std::filesystem::path windowBackup = root / "window.vxl";
    ASSERT_EQ(s.Transfer().Backup(windowBackup), BackupResult::Done);
    ExpectRoundTrip(windowBackup);

    // The same image on the keyboard, exported from it as `vexloctl backup` does.
    ASSERT_EQ(s.Transfer().Restore(windowBackup), RestoreResult::Done);
    // The restore above has put the image on the keyboard, so this backup is read from the device
    // and not from the window's image.
    const std::filesystem::path keyboardBackup = root / "keyboard.vxl";
    ASSERT_EQ(profiles::ExportKeyboardProfiles(link, keyboardBackup, u"Macro "), 1);
    ExpectRoundTrip(keyboardBackup);

    // A new, empty profile file of the profile manager.
    const std::filesystem::path empty = root / "empty.vxl";
    ASSERT_EQ(profiles::CreateEmptyProfile(empty), 1);
    ExpectRoundTrip(empty);

    // What no window writes but a file may hold: reserved words, an unknown kind, an entry no
    // key names, the fourth table, another device block, a macro still marked new.
    profiles::ConfigImage odd;
    {
        std::lock_guard lock(odd.CfgLock);
        odd.SetEntry(0, kIndexA, { keys::KIND_KEY, 7, kCodeLeftCtrl, 11, -12 });
        odd.SetEntry(1, 300, { 12, 1, 99, 0, 0 });
        odd.SetEntry(2, kIndexB, { keys::KIND_KEY, 0, 0x7FF, 0, 0 });
        odd.SetEntry(3, 5, { keys::KIND_DISABLED, 0, 0, 0, 0 });
        // Files are compared whole, so a single changed byte in this block shows whether the
        // document carries it.
        odd.image[profiles::kDeviceBlockOffset + 20] = 0x5A;
        odd.macros = { Macro(100, u"last") };
        odd.macros[0].newMacroFlag = 1;
        const std::filesystem::path oddFile = root / "odd.vxl";
        ASSERT_EQ(profiles::SaveProfileFile(odd, oddFile), 1);
        ExpectRoundTrip(oddFile);
    }
}

// The document gives speed, direction and report rate as the window shows them; what it
// wrote reads back to the values the window showed, odd bytes included.
TEST_F(ProfileTextTest, LightingValuesComeBackAsTheWindowShowedThem)
{
    // Three groups: the bytes put into the lighting state, the values the document must show for
    // them, and the bytes that must come back from reading it.
    struct Case {
        std::uint8_t mode, speed, direction, rate; // written
        const char* shown; // speed, direction, reportRate in the document
        std::uint8_t speedBack, directionBack, rateBack;
    };
    // The shown speed is 5 minus the byte, so 2 gives 3. The word for a direction depends on the
    // mode: 255 is "left" in mode 1 but "spread" in mode 18. In the last case speed 9 is shown as
    // 0 and comes back as 5, direction 7 is shown as "left" and comes back as 255, and rate 5 is
    // shown as 125 and comes back as 3.
    const std::vector<Case> cases {
        { 1, 2, 255, 0, R"([3, "left", 1000])", 2, 255, 0 }, { 12, 0, 0, 3, R"([5, "down", 125])", 0, 0, 3 },
        { 18, 5, 255, 1, R"([0, "spread", 500])", 5, 255, 1 },
        { 6, 9, 7, 5, R"([0, "left", 125])", 5, 255, 3 }, // bytes no control writes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        ProfileTextContent content;
        lighting::LightingState state;
        state.mode = c.mode;
        state.speed = c.speed;
        state.direction = c.direction;
        state.reportRate = c.rate;
        content.lighting[0] = state;
        std::string text;
        {
            std::lock_guard lock(content.image.CfgLock);
            text = WriteProfileText(content, paths.programFolder);
        }
        const Json lighting = Json::parse(text)["profiles"][0]["lighting"];
        // The three members are gathered into one array in the order of the expected text, so a
        // failure prints them together.
        EXPECT_EQ(Json::array({ lighting["speed"], lighting["direction"], lighting["reportRate"] }),
            Json::parse(c.shown));
        ProfileTextError error;
        const std::optional<ProfileTextContent> read = ReadProfileText(text, paths.programFolder, &error);
        ASSERT_TRUE(read) << error.Describe();
        EXPECT_EQ(read->lighting[0]->speed, c.speedBack);
        EXPECT_EQ(read->lighting[0]->direction, c.directionBack);
        EXPECT_EQ(read->lighting[0]->reportRate, c.rateBack);
    }
}

// The window names the place of a refusal in the user's language and counts from 1, as it
// counts profiles and macros; members keep the names the document gives them.
TEST(ProfileTextPlaceTest, APlaceIsNamedInTheUsersWordsCountedFromOne)
{
    const std::filesystem::path data = std::filesystem::path(VEXLO_SOURCE_DIR) / "data";
    // The pointer is a JSON Pointer into the document; the other two are the place as named in
    // each language.
    struct Case {
        const char* pointer;
        const char* english;
        const char* german;
    };
    // Indexes in a pointer count from 0, so /macros/1/events/7 is step 8 of macro 2. In a pointer
    // ~1 stands for a slash inside a name, which gives a/b. A list named without an index keeps
    // its member name.
    const std::vector<Case> cases {
        { "/profiles/0/lighting/brightness", "Profile 1, lighting, brightness",
            "Profil 1, lighting, brightness" },
        { "/macros/1/events/7/pause", "macro 2, step 8, pause", "Makro 2, Schritt 8, pause" },
        { "/profiles/2/assignments/0/key", "Profile 3, assignment 1, key", "Profil 3, Belegung 1, key" },
        { "/profiles/0/keyColours/a~1b", "Profile 1, keyColours, a/b", "Profil 1, keyColours, a/b" },
        { "/macros", "macros", "macros" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        // The reason is passed through as it is in both languages; only the place is translated.
        const ProfileTextError error { c.pointer, "6 is above 5" };
        EXPECT_EQ(error.DescribeIn(settings::Texts(data)), std::string(c.english) + ": 6 is above 5");
        const int german = settings::LanguageIndexOf(0x0407);
        // The language comes from a function that returns its index; without one, as in the check
        // above, the texts are English.
        EXPECT_EQ(error.DescribeIn(settings::Texts(data, [german] { return german; })),
            std::string(c.german) + ": 6 is above 5");
    }
    // An empty pointer means the whole document, so the reason stands alone without a place or a
    // colon.
    EXPECT_EQ((ProfileTextError { "", "not JSON" }).DescribeIn(settings::Texts(data)), "not JSON");
}

TEST_F(ProfileTextTest, TheDocumentReadsAsUsersWriteIt)
{
    ProfileTextContent content;
    FillImage(content.image);
    lighting::LightingState wave;
    wave.mode = 1;
    wave.brightness = 4;
    wave.speed = 2;
    wave.direction = lighting::kDirectionForward;
    wave.colour = lighting::MakeColour(0xFF, 0x80, 0x00);
    wave.reportRate = 3;
    content.lighting[0] = wave;
    // All buttons start at zero and two are set. The document then lists exactly two colours, so
    // buttons left at zero are not written.
    UserModeColours colours {};
    colours[0] = lighting::MakeColour(0x10, 0x20, 0x30); // the first key button
    colours[lighting::kFnButton] = lighting::MakeColour(0, 0, 0xFF);
    content.keyColours[2] = colours;
    std::string text;
    {
        std::lock_guard lock(content.image.CfgLock);
        text = WriteProfileText(content, paths.programFolder);
    }
    const Json document = Json::parse(text);
    EXPECT_EQ(document["format"], 2);
    const Json& first = document["profiles"][0];
    // Speed, direction and report rate as the window shows them (slider 5 - 2, the wave's
    // left arrow for 255, the 125 Hz button for rate 3).
    EXPECT_EQ(first["lighting"], Json::parse(R"({"mode": "Wave", "brightness": 4, "speed": 3,
        "direction": "left", "multicolour": false, "colour": "FF8000", "choice": "red", "reportRate": 125})"));
    // A profile without lighting has no such member at all, and reads back as one without
    // lighting.
    EXPECT_FALSE(document["profiles"][1].contains("lighting"));
    const Json& keyColours = document["profiles"][2]["keyColours"];
    EXPECT_EQ(keyColours.size(), 2u);
    EXPECT_EQ(keyColours["Fn"], "0000FF");
    // Searching a JSON object goes through its values, so this finds the colour without knowing
    // the name of the first button.
    EXPECT_NE(std::find(keyColours.begin(), keyColours.end(), "102030"), keyColours.end());
    EXPECT_EQ(first["assignments"][0], Json::parse(R"({"key": "A", "target": "key:Left Ctrl"})"));
    // FillImage() sets G1 second in this profile, yet it is listed third: the list does not follow
    // the order in which entries were set.
    EXPECT_EQ(
        document["profiles"][1]["assignments"][2], Json::parse(R"({"key": "G1", "target": "macro:2"})"));
    EXPECT_EQ(document["macros"][0]["events"][1],
        Json::parse(R"({"key": "A", "action": "release", "pause": 40000})"));

    ProfileTextError error;
    const std::optional<ProfileTextContent> read = ReadProfileText(text, paths.programFolder, &error);
    ASSERT_TRUE(read) << error.Describe();
    EXPECT_EQ(read->lighting[0], wave);
    EXPECT_FALSE(read->lighting[1]);
    EXPECT_EQ(read->keyColours, content.keyColours);
    EXPECT_EQ(read->image.macros, content.image.macros);
    // Compares all entries of all tables, including those not set, so an entry made up while
    // reading shows too. ASSERT stops at the first difference, and the message gives its table and
    // key.
    for (int table = 0; table < profiles::kKeyTableCount; ++table)
        for (int key = 0; key < profiles::kEntriesPerTable; ++key)
            ASSERT_EQ(read->image.Entry(table, key), content.image.Entry(table, key)) << table << " " << key;
    EXPECT_EQ(read->image.keyPaths, content.image.keyPaths);
}

// One way to break a valid document, with the exact place and reason that the refusal must give.
struct Refusal {
    const char* what;
    std::function<void(Json&)> change;
    const char* pointer;
    const char* reason;
};

TEST_F(ProfileTextTest, RefusedDocumentsNameTheFirstBadPlace)
{
    ProfileTextContent content;
    FillImage(content.image);
    lighting::LightingState state;
    state.mode = 1;
    // All three profiles get lighting, because the changes below edit that member in more than one
    // of them.
    content.lighting = { state, state, state };
    Json valid;
    {
        std::lock_guard lock(content.image.CfgLock);
        valid = Json::parse(WriteProfileText(content, paths.programFolder));
    }
    // A wrong or unknown member is named by its own pointer, while a missing one is reported at
    // the object that lacks it, here the document itself with an empty pointer. The first profile
    // has three assignments, so the repeated one is added at index 3 and is the one named, not the
    // first.
    const std::vector<Refusal> refusals {
        { "bad key name", [](Json& d) { d["profiles"][1]["assignments"][0]["key"] = "Hyper"; },
            "/profiles/1/assignments/0/key", "no key is called 'Hyper'" },
        { "pause above 40000", [](Json& d) { d["macros"][1]["events"][1]["pause"] = 40001; },
            "/macros/1/events/1/pause", "40001 is above 40000" },
        { "unknown mode", [](Json& d) { d["profiles"][2]["lighting"]["mode"] = "Disco"; },
            "/profiles/2/lighting/mode", "unknown lighting mode 'Disco'" },
        { "too many macros",
            [](Json& d) {
                // Ids 3 to 101 add 99 macros to the two already there, which makes 101, one above
                // the limit. Each gets its own id, so that the count is the only thing wrong.
                for (int id = 3; id <= 101; ++id) {
                    // A copy, not a reference: adding to the list may move its elements.
                    Json macro = d["macros"][0];
                    macro["id"] = id;
                    d["macros"].push_back(macro);
                }
            },
            "/macros", "101 macros; a profile holds at most 100" },
        { "wrong format version", [](Json& d) { d["format"] = 3; }, "/format",
            "format 3 is not supported (this program reads formats 1 to 2)" },
        { "format missing", [](Json& d) { d.erase("format"); }, "", "missing member 'format'" },
        { "misspelt member", [](Json& d) { d["profiles"][0]["asignments"] = Json::array(); },
            "/profiles/0/asignments", "unknown member 'asignments'" },
        { "unknown target key", [](Json& d) { d["profiles"][0]["assignments"][0]["target"] = "key:Hyper"; },
            "/profiles/0/assignments/0/target", "no target key is called 'Hyper'" },
        { "key assigned twice",
            [](Json& d) { d["profiles"][0]["assignments"].push_back(d["profiles"][0]["assignments"][0]); },
            "/profiles/0/assignments/3/key", "this key is assigned twice in the list" },
        { "text on a key target", [](Json& d) { d["profiles"][0]["assignments"][0]["text"] = "x"; },
            "/profiles/0/assignments/0/text", "only a program or text target carries a text" },
        { "macro id used twice", [](Json& d) { d["macros"][1]["id"] = 1; }, "/macros/1/id",
            "id 1 is used by two macros" },
        { "repeat out of range", [](Json& d) { d["macros"][0]["repeat"] = 0; }, "/macros/0/repeat",
            "0 is below 1" },
        { "brightness as text", [](Json& d) { d["profiles"][0]["lighting"]["brightness"] = "5"; },
            "/profiles/0/lighting/brightness", "must be a whole number from 0 to 5" },
        { "colour of no key",
            [](Json& d) {
                // The valid document has no key colours, so the member is created here with a
                // single bad entry.
                d["profiles"][0]["keyColours"] = { { "Hyper", "FF0000" } };
            },
            "/profiles/0/keyColours/Hyper", "no key is called 'Hyper'" },
        { "colour not hex",
            [](Json& d) {
                d["profiles"][0]["keyColours"] = { { "Esc", "red" } };
            },
            "/profiles/0/keyColours/Esc", "must be a colour RRGGBB in hex, not 'red'" },
        { "two profiles", [](Json& d) { d["profiles"].erase(2); }, "/profiles", "must list the 3 profiles" },
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        // Starts from a fresh copy, so that changes do not add up and one fault is present at a
        // time.
        Json document = valid;
        refusal.change(document);
        ProfileTextError error;
        EXPECT_FALSE(ReadProfileText(document.dump(), paths.programFolder, &error));
        EXPECT_EQ(error.pointer, refusal.pointer);
        EXPECT_EQ(error.reason, refusal.reason);
    }

    // A broken document, and a number no double holds (found by fuzzing: it ended the program).
    for (const char* text : { "{\"format\": 1,", "{\"format\": 1e999}" }) {
        ProfileTextError error;
        EXPECT_FALSE(ReadProfileText(text, paths.programFolder, &error));
        // Text that cannot be parsed has no members to point at, so the place stays empty.
        EXPECT_EQ(error.pointer, "");
        // Only the beginning is compared; the text in the parentheses may vary and is printed if
        // the check fails.
        EXPECT_TRUE(error.reason.starts_with("not JSON (")) << error.reason;
    }
}

} // namespace
} // namespace vexlo::session::test
