// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CliRunner.h"

#include <functional>

#include "cli/Json.h"
#include "macros/MacroArea.h"
#include "sim/SimKeyboard.h"

namespace vexlo::cli::test {
namespace {

// vexloctl copied beside a language file that names a key and a mode outside ASCII, and a
// mode with a byte that is not UTF-8; the keyboard holds a macro named outside ASCII.
class CliJsonTest : public CliTest {
protected:
    void SetUp() override
    {
        namespace fs = std::filesystem;
        const fs::path built = fs::path(VEXLOCTL_PATH).parent_path();
        const fs::path folder = root / "program";
        fs::create_directories(folder / "Skins");
        program = folder / "vexloctl";
        fs::copy_file(VEXLOCTL_PATH, program);
        fs::copy_file(built / "Skins" / "UserDengColor_3.userd", folder / "Skins" / "UserDengColor_3.userd");
        std::string language = ReadWholeFile(built / "Lang0409.ini");
        Replace(language, "IDS_KEYBOARD_ESC=Esc",
            "IDS_KEYBOARD_ESC=\xC3\x89"
            "chap");
        Replace(language, "20=Custom", "20=Eigene \xE2\x9C\x93");
        Replace(language, "1=Wave",
            "1=W\xFF"
            "ve");
        std::ofstream(folder / "Lang0409.ini", std::ios::binary) << language;

        auto keyboard = sim::SimKeyboard::Create();
        std::vector<macros::MacroRecord> list(1);
        list[0].name = u"Gr\u00FC\u00DFe";
        list[0].id = 1;
        list[0].events = { { 5, 0x01E, macros::kActionPress }, { 5, 0x01E, macros::kActionRelease } };
        std::vector<std::uint8_t> area(macros::MacroAreaSize(list).withNames);
        ASSERT_TRUE(macros::EncodeMacroArea(list, area, true));
        ASSERT_TRUE(keyboard->SetMacroArea(0, area));
        ASSERT_TRUE(keyboard->SaveState(state.string()));
    }

    static void Replace(std::string& text, const std::string& from, const std::string& to)
    {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    }

    // The one line a --json command prints, parsed; it must be nothing else.
    JsonValue Document(const std::vector<std::string>& args)
    {
        std::vector<std::string> json { "--json" };
        json.insert(json.end(), args.begin(), args.end());
        const RunResult run = Sim(json);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_TRUE(run.out.ends_with('\n') && run.out.find('\n') == run.out.size() - 1) << run.out;
        return JsonValue::parse(run.out, nullptr, false);
    }
};

// The member names in order: the format scripts rely on (see the manual page).
std::vector<std::string> Members(const JsonValue& object)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : object.items())
        names.push_back(name);
    return names;
}

TEST_F(CliJsonTest, EveryCommandsDocumentParsesWithItsDocumentedMembers)
{
    // The key is named as the language file names it.
    ASSERT_EQ(Sim({ "assign",
                      "\xC3\x89"
                      "chap",
                      "macro:1" })
                  .code,
        0);

    const JsonValue status = Document({ "status" });
    EXPECT_EQ(Members(status),
        (std::vector<std::string> { "firmwareVersion", "activeProfile", "macroCapacity", "modes" }));
    EXPECT_TRUE(status["firmwareVersion"].is_string());
    EXPECT_EQ(status["activeProfile"], 1);
    EXPECT_EQ(status["modes"].front(), (JsonValue { { "code", 1 }, { "name", "W\xEF\xBF\xBDve" } }));
    EXPECT_EQ(status["modes"].back(), (JsonValue { { "code", 20 }, { "name", "Eigene \xE2\x9C\x93" } }));

    EXPECT_EQ(Document({ "profile" }), (JsonValue { { "activeProfile", 1 } }));

    const JsonValue lighting = Document({ "lighting" });
    EXPECT_EQ(Members(lighting),
        (std::vector<std::string> { "profile", "mode", "modeName", "brightness", "speed", "speedSlider",
            "direction", "directionName", "multicolour", "colour", "choice", "reportRate", "reportRateHz",
            "record" }));
    EXPECT_EQ(lighting["modeName"], "W\xEF\xBF\xBDve");
    EXPECT_TRUE(lighting["multicolour"].is_boolean());

    const JsonValue keys = Document({ "keys" });
    ASSERT_EQ(keys["keys"].size(), 1u);
    EXPECT_EQ(Members(keys["keys"][0]),
        (std::vector<std::string> { "key", "index", "target", "kind", "value", "description" }));
    EXPECT_EQ(keys["keys"][0]["key"],
        "\xC3\x89"
        "chap");
    EXPECT_EQ(keys["keys"][0]["target"], "macro:1");
    EXPECT_EQ(keys["keys"][0]["description"],
        "Gr\xC3\xBC\xC3\x9F"
        "e");

    EXPECT_EQ(Document({ "macros" }),
        (JsonValue { { "macros",
            { { { "id", 1 },
                { "name",
                    "Gr\xC3\xBC\xC3\x9F"
                    "e" },
                { "events", 2 }, { "repeat", 1 },
                { "actions",
                    { { { "key", "A" }, { "code", 30 }, { "action", "press" }, { "pause", 0 } },
                        { { "key", "A" }, { "code", 30 }, { "action", "release" },
                            { "pause", 0 } } } } } } } }));

    const JsonValue dump = Document({ "dump", "keymap", "1" });
    EXPECT_EQ(Members(dump), (std::vector<std::string> { "area", "profile", "address", "length", "hex" }));
    EXPECT_EQ(dump["length"], 378);
    EXPECT_EQ(Members(Document({ "dump", "status" })),
        (std::vector<std::string> { "area", "address", "length", "hex" }));

    const std::string backup = (root / "backup.vxl").string();
    ASSERT_EQ(Sim({ "--json", "backup", backup }).out, "");
    EXPECT_EQ(Document({ "validate", backup }),
        (JsonValue { { "file", backup }, { "valid", true }, { "macros", 1 } }));

    std::filesystem::create_directories(root / "none");
    const RunResult none = Run({ "--json", "list" }, { { "VEXLO_HIDRAW_ROOT", (root / "none").string() } });
    EXPECT_EQ(none.code, 3);
    EXPECT_EQ(
        JsonValue::parse(none.out, nullptr, false), (JsonValue { { "keyboards", JsonValue::array() } }));

    // Commands that change the keyboard print nothing, with --json or without.
    for (const std::vector<std::string>& args :
        std::vector<std::vector<std::string>> { { "profile", "2" }, { "lighting", "--brightness", "1" },
            { "assign", "A", "key:B" }, { "restore", backup }, { "reset" } }) {
        SCOPED_TRACE(args.front());
        std::vector<std::string> json { "--json" };
        json.insert(json.end(), args.begin(), args.end());
        const RunResult run = Sim(json);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

} // namespace
} // namespace vexlo::cli::test
