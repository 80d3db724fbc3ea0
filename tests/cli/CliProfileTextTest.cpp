// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CliRunner.h"

#include <nlohmann/json.hpp>

namespace vexlo::cli::test {
namespace {

using Json = nlohmann::json;

// Three profiles as a user writes them: lighting, assignments by name, two macros; in the
// first format, whose lighting gives the record's bytes (speed 1 is the slider's 4).
const Json kDocument = Json::parse(R"({
  "format": 1,
  "profiles": [
    { "profile": 1,
      "lighting": { "mode": "Breathing", "brightness": 3, "speed": 1, "direction": 0, "multicolour": false,
                    "colour": "102030", "choice": "green", "reportRate": 2 },
      "keyColours": { "A": "00FF00", "Fn": "0000FF" },
      "assignments": [ { "key": "A", "target": "key:B" }, { "key": "G1", "target": "macro:2" } ] },
    { "profile": 2,
      "lighting": { "mode": "Wave", "brightness": 5, "speed": 2, "direction": 255, "multicolour": true,
                    "colour": "FFFFFF", "choice": "red", "reportRate": 0 },
      "assignments": [ { "key": "Caps Lock", "target": "mouse:wheel-down" } ] },
    { "profile": 3, "assignments": [ { "key": "Esc", "target": "media:1" } ] }
  ],
  "macros": [
    { "id": 1, "name": "Hello", "repeat": 2,
      "events": [ { "key": "H", "action": "press", "pause": 50 }, { "key": "H", "action": "release", "pause": 120 } ] },
    { "id": 2, "name": "Quote \"me\"", "repeat": 1,
      "events": [ { "key": "A", "action": "press", "pause": 0 }, { "key": "A", "action": "release", "pause": 0 } ] }
  ]
})");

// Runs the built program as a child process to carry profiles between JSON text, the simulated
// keyboard and backup files. Each Sim call is a new process, so one step sees the last only
// through the files under root, chiefly the state file. One test follows a document in and out
// again and compares lighting, assignments, macros and backup bytes. The other breaks a copy of
// the same document in one place at a time and checks that the import is refused with the state
// file unchanged.
class CliProfileTextTest : public CliTest {
protected:
    std::string WriteDocument(const std::string& name, const Json& document)
    {
        const std::filesystem::path file = root / name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the program that reads it starts.
        std::ofstream(file, std::ios::binary) << document.dump(2);
        return file.string();
    }
};

TEST_F(CliProfileTextTest, ImportThenExportCarriesTheProfilesAndBackupsComeBackByteForByte)
{
    const RunResult imported = Sim({ "import", WriteDocument("mine.json", kDocument) });
    ASSERT_EQ(imported.code, 0) << imported.err;
    // The whole output is compared, so a key left at its factory function must not be listed. The
    // document names macro 2 only by id; the listing looks up its name.
    EXPECT_EQ(Sim({ "keys", "--profile", "1" }).out,
        "A               key:B\n"
        "G1              macro:2  (Quote \"me\")\n");
    EXPECT_EQ(Sim({ "keys", "--profile", "3" }).out, "Esc             media:1  (Play/Pause)\n");
    // Kept as the reference for the second import near the end, which must give the same text.
    const std::string lighting = Sim({ "--json", "lighting", "--profile", "1" }).out;
    // The raw speed byte and the slider run in opposite directions: byte 1 shows as 5 - 1 = 4.
    // Rate byte 2 shows as 250 Hz.
    EXPECT_NE(lighting.find(
                  "\"mode\":5,\"modeName\":\"Breathing\",\"brightness\":3,\"speed\":1,\"speedSlider\":4,"
                  "\"direction\":0,\"directionName\":\"right\",\"multicolour\":false,\"colour\":\"102030\","
                  "\"choice\":\"green\",\"reportRate\":2,\"reportRateHz\":250"),
        std::string::npos)
        << lighting;

    const std::string exported = (root / "exported.json").string();
    const RunResult run = Sim({ "export", "--format", "json", exported });
    ASSERT_EQ(run.code, 0) << run.err;
    const Json document = Json::parse(ReadWholeFile(exported));
    // Json equality ignores whitespace and member order but not array order, so the macros and
    // their events must come back in sequence.
    EXPECT_EQ(document["macros"], kDocument["macros"]);
    for (std::size_t p = 0; p < 3; ++p)
        EXPECT_EQ(document["profiles"][p]["assignments"], kDocument["profiles"][p]["assignments"]) << p;
    EXPECT_EQ(document["format"], 2);
    // The lighting as the window shows it: speed byte 2 is the slider's 3, direction 255 the
    // left arrow of the wave, rate 0 the 1000 Hz button.
    EXPECT_EQ(document["profiles"][1]["lighting"], Json::parse(R"({ "mode": "Wave", "brightness": 5,
        "speed": 3, "direction": "left", "multicolour": true, "colour": "FFFFFF", "choice": "red",
        "reportRate": 1000 })"));
    // Profile 1 went in with bytes 1 and 2 and comes out with the slider's 5 - 1 = 4 and the rate
    // in Hz.
    EXPECT_EQ(document["profiles"][0]["lighting"]["speed"], 4);
    EXPECT_EQ(document["profiles"][0]["lighting"]["reportRate"], 250);
    EXPECT_TRUE(document["profiles"][2].contains("lighting")); // the keyboard's own, as it holds it
    // The user mode's colours: the two given, the others as the colour file had them.
    const Json& colours = document["profiles"][0]["keyColours"];
    // Only two colours were in the document, so the export has to supply the other 104 itself.
    EXPECT_EQ(colours.size(), 106u);
    EXPECT_EQ(colours["A"], "00FF00");
    EXPECT_EQ(colours["Fn"], "0000FF");

    // The keyboard's backup, as text and back into a profile file, without the keyboard.
    const std::string backup = (root / "backup.vxl").string();
    ASSERT_EQ(Sim({ "backup", backup }).code, 0);
    const std::string text = (root / "backup.json").string();
    const std::string again = (root / "again.vxl").string();
    // Run, unlike Sim, passes no simulated keyboard, so both conversions have to work from the
    // files alone.
    ASSERT_EQ(Run({ "export", "--format", "json", "--from", backup, text }).code, 0);
    const RunResult converted = Run({ "import", "--to", again, text });
    ASSERT_EQ(converted.code, 0) << converted.err;
    // Comparing whole files also catches a loss in the text form of anything the checks above do
    // not look at.
    EXPECT_EQ(ReadWholeFile(again), ReadWholeFile(backup));
    EXPECT_EQ(Json::parse(ReadWholeFile(text))["macros"], document["macros"]);

    // What export wrote imports back to the same lighting.
    ASSERT_EQ(Sim({ "lighting", "--profile", "2", "--speed", "0", "--report-rate", "125" }).code, 0);
    // Profile 2 was just moved to slider 0 and 125 Hz. Without that change the checks below would
    // pass even if this import did nothing.
    const RunResult back = Sim({ "import", exported });
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(Sim({ "--json", "lighting", "--profile", "1" }).out, lighting);
    EXPECT_NE(Sim({ "lighting", "--profile", "2" }).out.find("speed        3\ndirection    left\n"),
        std::string::npos);
    // The JSON output gives the record's byte, so 1000 Hz reads as 0; a rate left at 125 Hz would
    // read as 3.
    EXPECT_EQ(Json::parse(Sim({ "--json", "lighting", "--profile", "2" }).out)["reportRate"], 0);
}

TEST_F(CliProfileTextTest, ARefusedDocumentExitsFourNamesThePlaceAndSendsNothing)
{
    // Gives the state file an assignment of its own, so that a refused import which still changed
    // something would show up.
    ASSERT_EQ(Sim({ "assign", "A", "key:B" }).code, 0);
    const std::string memory = ReadWholeFile(state);
    struct Case {
        const char* name;
        // Array positions in a JSON pointer count from 0, so /profiles/1 is the entry with profile
        // number 2.
        const char* pointer;
        Json value;
        const char* said;
        Json lighting = nullptr; // a lighting of the second format for profile 2
    };
    // Valid as it stands, so the one value a case replaces in it is the only thing wrong.
    const Json shown = Json::parse(R"({ "mode": "Wave", "brightness": 5, "speed": 3, "direction": "left",
        "multicolour": true, "colour": "FFFFFF", "choice": "red", "reportRate": 1000 })");
    Json tooMany = Json::array();
    for (int id = 1; id <= 101; ++id)
        tooMany.push_back({ { "id", id }, { "name", "m" }, { "repeat", 1 }, { "events", Json::array() } });
    // Limits are tried one step beyond: 40001, 101 macros, slider 6. Direction 255 and rate 2 are
    // good bytes in the first format and must be refused in the second, which takes words and Hz.
    const std::vector<Case> cases {
        { "key.json", "/profiles/0/assignments/0/key", "Hyper",
            "/profiles/0/assignments/0/key: no key is called 'Hyper'" },
        { "pause.json", "/macros/0/events/1/pause", 40001, "/macros/0/events/1/pause: 40001 is above 40000" },
        { "mode.json", "/profiles/1/lighting/mode", "Disco",
            "/profiles/1/lighting/mode: unknown lighting mode 'Disco'" },
        { "macros.json", "/macros", tooMany, "/macros: 101 macros; a profile holds at most 100" },
        { "format.json", "/format", 3,
            "/format: format 3 is not supported (this program reads formats 1 to 2)" },
        { "direction.json", "/profiles/1/lighting/direction", 255,
            "/profiles/1/lighting/direction: must be left, right, up, down, spread or converge", shown },
        { "rate.json", "/profiles/1/lighting/reportRate", 2,
            "/profiles/1/lighting/reportRate: must be 1000, 500, 250 or 125 (Hz)", shown },
        { "speed.json", "/profiles/1/lighting/speed", 6, "/profiles/1/lighting/speed: 6 is above 5", shown },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy each round keeps the fault of one case out of the next.
        Json document = kDocument;
        // Profile 1 loses its lighting because it holds the first format's bytes, which could be
        // refused before the place under test is reached.
        if (!c.lighting.is_null()) {
            document["format"] = 2;
            document["profiles"][0].erase("lighting");
            document["profiles"][1]["lighting"] = c.lighting;
        }
        // Has to follow the swap of the lighting above, which would otherwise overwrite the faulty
        // value.
        document[Json::json_pointer(c.pointer)] = c.value;
        const RunResult run = Sim({ "--trace", "import", WriteDocument(c.name, document) });
        EXPECT_EQ(run.code, 4);
        ASSERT_EQ(run.ErrLines().size(), 1u) << run.err; // the cause, and no traffic at all
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        EXPECT_EQ(ReadWholeFile(state), memory);
    }
    // A file that cannot be found gives the same exit code as one with bad content; the usage
    // error on the next line gives 2.
    EXPECT_EQ(Run({ "import", (root / "missing.json").string() }).code, 4);
    EXPECT_EQ(Sim({ "export", (root / "x.json").string() }).code, 2); // --format json is asked for
    EXPECT_EQ(Sim({ "keys" }).out, "A               key:B\n");
}

} // namespace
} // namespace vexlo::cli::test
