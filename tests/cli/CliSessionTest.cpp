// SPDX-License-Identifier: GPL-3.0-or-later

#include "cli/CliRunner.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "device/Commands.h"
#include "macros/MacroArea.h"
#include "sim/SimKeyboard.h"

namespace vexlo::cli::test {
namespace {

// Exercises the built vexloctl as a child process, mostly against a simulated keyboard whose
// memory lives in a state file. Each Sim call is a separate process, so a later command sees only
// what an earlier one saved. Effects are checked through printed output, raw dumps and the request
// and reply lines that --trace puts on stderr. Some tests write the state file directly with
// SimKeyboard, to have macros or a small macro area in place first. Refused commands are checked
// by exit code, by the single line on stderr and, where damage is possible, by comparing the state
// file.
class CliModelTest : public CliTest, public ::testing::WithParamInterface<const char*> { };

TEST_P(CliModelTest, EffectsOfOneRunAreThereInTheNext)
{
    const std::string model = GetParam();
    // Slider position 1 is stored as byte 5 - 1 = 4, which the JSON and the raw dump below both
    // show.
    ASSERT_EQ(
        Sim({ "lighting", "--mode", "6", "--colour", "102030", "--brightness", "2", "--speed", "1" }, model)
            .code,
        0);
    ASSERT_EQ(Sim({ "assign", "A", "key:B" }, model).code, 0);
    // Typed in lower case here and listed as G1 below, so this key name is matched without regard
    // to case.
    ASSERT_EQ(Sim({ "assign", "g1", "disabled" }, model).code, 0);
    ASSERT_EQ(Sim({ "assign", "Caps Lock", "mouse:wheel-down" }, model).code, 0);

    const RunResult lighting = Sim({ "--json", "lighting" }, model);
    ASSERT_EQ(lighting.code, 0) << lighting.err;
    // The comma belongs to the search text: without it a mode such as 60 would match too.
    EXPECT_NE(lighting.out.find("\"mode\":6,"), std::string::npos) << lighting.out;
    // The record's byte, and beside it the speed slider's position (5 - the byte).
    EXPECT_NE(lighting.out.find("\"brightness\":2,\"speed\":4,\"speedSlider\":1,"), std::string::npos)
        << lighting.out;
    EXPECT_NE(lighting.out.find("\"multicolour\":false,\"colour\":\"102030\""), std::string::npos)
        << lighting.out;

    // The raw record as the keyboard holds it: mode, brightness, speed.
    EXPECT_EQ(Sim({ "dump", "params" }, model).out.substr(0, 14), "0000: 06 02 04");

    const RunResult keys = Sim({ "keys" }, model);
    ASSERT_EQ(keys.code, 0) << keys.err;
    // Caps Lock was assigned after G1 but comes before it, so the listing does not follow the
    // order of assignment.
    EXPECT_EQ(keys.out,
        "A               key:B\n"
        "Caps Lock       mouse:wheel-down\n"
        "G1              disabled\n");

    // Back to the factory function: the key is no longer listed.
    ASSERT_EQ(Sim({ "assign", "A", "default" }, model).code, 0);
    EXPECT_EQ(Sim({ "keys" }, model).out.find("key:B"), std::string::npos);
}

TEST_P(CliModelTest, ProfileSwitchKeepsEachProfilesAssignments)
{
    const std::string model = GetParam();
    // Without --profile an assignment goes to the active profile, which is 1 on a new keyboard.
    // The same key is used again in profile 3 to show that the two key maps are separate.
    ASSERT_EQ(Sim({ "assign", "Esc", "media:1" }, model).code, 0);
    ASSERT_EQ(Sim({ "profile", "3" }, model).code, 0);
    EXPECT_EQ(Sim({ "profile" }, model).out, "3\n");
    const std::string status = Sim({ "--json", "status" }, model).out;
    EXPECT_NE(status.find("\"activeProfile\":3,\"macroCapacity\":16384,"), std::string::npos) << status;
    // The closing brackets are part of the search text, so the entry with code 20 must be the last
    // one in its list.
    EXPECT_NE(status.find("{\"code\":20,\"name\":\"Custom\"}]}"), std::string::npos) << status;
    ASSERT_EQ(Sim({ "assign", "Esc", "function:10" }, model).code, 0);

    // Profile 3 is still active here; --profile reads another profile's map.
    EXPECT_EQ(Sim({ "keys", "--profile", "1" }, model).out, "Esc             media:1  (Play/Pause)\n");
    // The target counts from 0 and the description from 1, so function:10 is shown as function 11.
    EXPECT_EQ(Sim({ "keys" }, model).out, "Esc             function:10  (Keyboard function 11)\n");
    EXPECT_EQ(Sim({ "keys", "--profile", "2" }, model).out, "");
}

// Each string becomes the model passed to Sim, so both TEST_P bodies run once per model.
INSTANTIATE_TEST_SUITE_P(BothModels, CliModelTest, ::testing::Values("5004", "5000"));

// Turns text such as "06 02" into the bytes 6 and 2. Callers must cut off the "> " or "< " marker
// first, because std::stoul throws on a token that is not hexadecimal. A value above FF would lose
// its upper bits in the cast.
std::vector<std::uint8_t> ParseHexLine(const std::string& hex)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream stream(hex);
    for (std::string byte; stream >> byte;)
        bytes.push_back(std::uint8_t(std::stoul(byte, nullptr, 16)));
    return bytes;
}

TEST_F(CliTest, TraceOfABrightnessChangeIsOneWriteBetweenBeginAndEnd)
{
    // With profile 1 the record would start at address 0, and the address check below could not
    // tell whether the profile's offset was added.
    ASSERT_EQ(Sim({ "profile", "2" }).code, 0);
    const RunResult run = Sim({ "--trace", "lighting", "--brightness", "3" });
    ASSERT_EQ(run.code, 0) << run.err;

    // The status block and the record are read first (four exchanges); the write follows.
    const std::vector<std::string> all = run.ErrLines();
    // Four reading exchanges and three writing ones, with a request and a reply line each: (4 + 3)
    // x 2 = 14.
    ASSERT_EQ(all.size(), 14u) << run.err;
    // The last six lines are the three writing exchanges. The size assertion above keeps end() - 6
    // inside the vector.
    const std::vector<std::string> lines(all.end() - 6, all.end());
    const std::array<std::uint8_t, 3> commands { device::CMD_BEGIN, device::CMD_WRITE_PARAMS,
        device::CMD_END };
    // Lines come in pairs, so i / 2 picks the command: 0 and 1 are the begin, 2 and 3 the write, 4
    // and 5 the end.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        ASSERT_EQ(lines[i].substr(0, 2), i % 2 == 0 ? "> " : "< ");
        const std::vector<std::uint8_t> frame = ParseHexLine(lines[i].substr(2));
        // Must be an assertion that stops the test, since the frame is indexed at fixed offsets
        // from here on.
        ASSERT_EQ(frame.size(), device::kReportSize);
        // Checked for both directions: a reply carries the command byte of its request at the same
        // offset.
        EXPECT_EQ(frame[device::kCommandOffset], commands[i / 2]);
        if (i % 2 == 0) {
            unsigned sum = 0;
            for (std::size_t b = device::kChecksumFirstByte; b < frame.size(); ++b)
                sum += frame[b];
            // The checksum is the low 16 bits of the sum, stored low byte first: a sum of 0x0123
            // would put 23 in byte 1 and 01 in byte 2.
            EXPECT_EQ(frame[1] | frame[2] << 8, int(sum & 0xFFFF));
        } else {
            EXPECT_EQ(frame[device::kReplyStatusOffset], 0);
        }
    }
    // Brightness is byte 1 of the record of profile 2 (index 1), at 1 x 42 + 1.
    const std::vector<std::uint8_t> write = ParseHexLine(lines[2].substr(2));
    // A length of 1 shows that only the changed byte is sent, not the 42-byte record.
    EXPECT_EQ(write[device::kLengthOffset], 1);
    // The address is stored low byte first, so 43 is 2B 00.
    EXPECT_EQ(write[device::kAddressOffset] | write[device::kAddressOffset + 1] << 8, 43);
    EXPECT_EQ(write[device::kDataOffset], 3);

    // The same value again writes nothing, as the slider does: only the reads remain.
    const RunResult again = Sim({ "--trace", "lighting", "--brightness", "3" });
    EXPECT_EQ(again.code, 0);
    const std::vector<std::string> reads = again.ErrLines();
    // The four reading exchanges alone, 4 x 2 lines. The loop below steps by two to look at the
    // requests and skip the replies.
    ASSERT_EQ(reads.size(), 8u) << again.err;
    for (std::size_t i = 0; i < reads.size(); i += 2)
        EXPECT_NE(ParseHexLine(reads[i].substr(2))[device::kCommandOffset], device::CMD_WRITE_PARAMS)
            << reads[i];
}

// The command bytes of the requests of a traced run.
std::vector<std::uint8_t> TracedCommands(const RunResult& run)
{
    std::vector<std::uint8_t> commands;
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. Replies are left out because they repeat the command byte and would double each
    // count.
    for (const std::string& line : run.ErrLines())
        if (line.rfind("> ", 0) == 0)
            commands.push_back(ParseHexLine(line.substr(2))[device::kCommandOffset]);
    return commands;
}

TEST_F(CliTest, ResetReadsOnlyWhatItNeedsAndResetsTheLightingOnlyWithThePanelOn)
{
    ASSERT_EQ(Sim({ "assign", "A", "key:B" }).code, 0);
    // A mode other than the default, so that the checks below can tell a lighting that was left
    // alone from one that was reset.
    ASSERT_EQ(Sim({ "lighting", "--mode", "6" }).code, 0);
    const auto count = [](const std::vector<std::uint8_t>& commands, std::uint8_t command) {
        return std::count(commands.begin(), commands.end(), command);
    };

    // Panel off: the image is read (factory map, status, three key maps, macros) and the
    // profile written; no lighting is read or written. (The dated safety copy before a reset
    // reads the whole keyboard; it is left out here.)
    const RunResult off = Sim({ "--trace", "--no-safety-copy", "reset" });
    ASSERT_EQ(off.code, 0) << off.err;
    const std::vector<std::uint8_t> commands = TracedCommands(off);
    EXPECT_EQ(count(commands, device::CMD_READ_PARAMS), 0);
    EXPECT_EQ(count(commands, device::CMD_WRITE_PARAMS), 0);
    EXPECT_EQ(count(commands, device::CMD_WRITE_KEY_COLOURS), 0);
    // One block each way: the factory map read and the profile's key map written, in as many
    // chunks as one key map takes.
    EXPECT_GT(count(commands, device::CMD_READ_DEFAULT_KEYMAP), 0);
    // Equal counts would also hold for 0 and 0; the check above rules that out.
    EXPECT_EQ(count(commands, device::CMD_WRITE_KEYMAP), count(commands, device::CMD_READ_DEFAULT_KEYMAP));
    EXPECT_EQ(Sim({ "keys" }).out, "");
    EXPECT_NE(Sim({ "--json", "lighting" }).out.find("\"mode\":6,"), std::string::npos);

    // Panel on in the user's settings: the lighting goes back to its default too.
    std::filesystem::create_directories(root / "data" / "Taviro");
    // Start points XDG_DATA_HOME at this data folder, so the program finds the file as the user's
    // own settings. DengCheck=1 is what turns the panel on.
    std::ofstream(root / "data" / "Taviro" / "wskb.ini") << "[KEYCOLOR]\nDengCheck=1\n";
    // The safety copy is not suppressed this time. Its extra reads do no harm, because only writes
    // of the lighting record are counted.
    const RunResult on = Sim({ "--trace", "reset" });
    ASSERT_EQ(on.code, 0) << on.err;
    EXPECT_GT(count(TracedCommands(on), device::CMD_WRITE_PARAMS), 0);
    EXPECT_NE(Sim({ "--json", "lighting" }).out.find("\"mode\":1,"), std::string::npos);
}

// A keyboard with two macros in its memory, kept in the state file.
void WriteKeyboardWithMacros(const std::filesystem::path& state)
{
    auto keyboard = sim::SimKeyboard::Create();
    std::vector<macros::MacroRecord> list(2);
    list[0].name = u"Hello";
    list[0].id = 1;
    list[0].repeatCount = 2;
    // An event is the pause in milliseconds, the key code and the action. Code 0x023 is 35, the
    // key H, and 0x01E below is 30, the key A; the JSON listing prints them in decimal.
    list[0].events = { { 50, 0x023, macros::kActionPress }, { 120, 0x023, macros::kActionRelease } };
    list[1].name = u"Quote \"me\"";
    list[1].id = 2;
    // This macro sets no repeat count, and the listing shows it as repeat 1.
    list[1].events = { { 0, 0x01E, macros::kActionPress }, { 0, 0x01E, macros::kActionRelease } };
    // The size including names is needed, because the listing and the restore test expect the
    // names back.
    std::vector<std::uint8_t> area(macros::MacroAreaSize(list).withNames);
    // ASSERT macros need a function returning void, and a failure leaves only this helper. The
    // caller carries on and then fails on its own comparison.
    ASSERT_TRUE(macros::EncodeMacroArea(list, area, true));
    ASSERT_TRUE(keyboard->SetMacroArea(0, area));
    // The program is another process and sees this keyboard only through the file. Sim opens it
    // with its default model, and a state file of another model would be refused.
    ASSERT_TRUE(keyboard->SaveState(state.string()));
}

TEST_F(CliTest, RestoreOfABackupBringsBackKeyMapsAndMacros)
{
    WriteKeyboardWithMacros(state);
    const RunResult macroList = Sim({ "macros" });
    ASSERT_EQ(macroList.code, 0) << macroList.err;
    EXPECT_EQ(macroList.out,
        "1\tHello\t2 events\trepeat 2\n"
        "\tH\tpress\t50 ms\n"
        "\tH\trelease\t120 ms\n"
        "2\tQuote \"me\"\t2 events\trepeat 1\n"
        "\tA\tpress\t0 ms\n"
        "\tA\trelease\t0 ms\n");
    // The quotes in the second name must be escaped in JSON, while the plain listing above prints
    // them as they are.
    EXPECT_EQ(Sim({ "--json", "macros" }).out,
        "{\"macros\":[{\"id\":1,\"name\":\"Hello\",\"events\":2,\"repeat\":2,\"actions\":["
        "{\"key\":\"H\",\"code\":35,\"action\":\"press\",\"pause\":50},"
        "{\"key\":\"H\",\"code\":35,\"action\":\"release\",\"pause\":120}]},"
        "{\"id\":2,\"name\":\"Quote \\\"me\\\"\",\"events\":2,\"repeat\":1,\"actions\":["
        "{\"key\":\"A\",\"code\":30,\"action\":\"press\",\"pause\":0},"
        "{\"key\":\"A\",\"code\":30,\"action\":\"release\",\"pause\":0}]}]}\n");
    ASSERT_EQ(Sim({ "assign", "G1", "macro:2" }).code, 0);
    ASSERT_EQ(Sim({ "assign", "Space", "stop-macro" }).code, 0);
    ASSERT_EQ(Sim({ "profile", "2" }).code, 0);
    // Goes to profile 2, which has just been made active, so the backup has different key maps to
    // bring back.
    ASSERT_EQ(Sim({ "assign", "Tab", "key:Left Alt" }).code, 0);
    EXPECT_EQ(Sim({ "keys", "--profile", "1" }).out,
        "Space           stop-macro\n"
        "G1              macro:2  (Quote \"me\")\n");

    const std::vector<std::vector<std::string>> dumps { { "dump", "keymap", "1" }, { "dump", "keymap", "2" },
        { "dump", "keymap", "3" }, { "dump", "macros" } };
    std::vector<std::string> before;
    // Taken before the backup from the same state, so these dumps are what the restored keyboard
    // has to match.
    for (const auto& dump : dumps)
        before.push_back(Sim(dump).out);

    const std::string backup = (root / "backup.vxl").string();
    ASSERT_EQ(Sim({ "backup", backup }).code, 0);
    ASSERT_EQ(Run({ "validate", backup }).code, 0);

    // Change every profile's key map and the macro area's key, then restore.
    ASSERT_EQ(Sim({ "reset" }).code, 0);
    // The reset covered only the active profile, 2. Profiles 1 and 3 are therefore changed by
    // hand, so that each key map differs from the backup.
    ASSERT_EQ(Sim({ "profile", "1" }).code, 0);
    ASSERT_EQ(Sim({ "assign", "G1", "macro:1:5" }).code, 0);
    ASSERT_EQ(Sim({ "profile", "3" }).code, 0);
    ASSERT_EQ(Sim({ "assign", "Z", "disabled" }).code, 0);
    // Proves that the reset took effect; otherwise the comparison after the restore could pass
    // without anything being restored.
    ASSERT_NE(Sim(dumps[1]).out, before[1]);

    const RunResult restore = Sim({ "restore", backup });
    ASSERT_EQ(restore.code, 0) << restore.err;
    for (std::size_t i = 0; i < dumps.size(); ++i)
        EXPECT_EQ(Sim(dumps[i]).out, before[i]) << dumps[i][1];
}

TEST_F(CliTest, RestoreOfMacrosTooLongForTheKeyboardWritesNothing)
{
    {
        // A macro of 60 events: 260 bytes in the keyboard's macro area.
        auto roomy = sim::SimKeyboard::Create();
        std::vector<macros::MacroRecord> list(1);
        list[0].name = u"Long";
        list[0].id = 1;
        // Thirty rounds of a press and a release make the 60 events.
        for (int i = 0; i < 30; ++i)
            list[0].events.insert(list[0].events.end(),
                { { 10, 0x01E, macros::kActionPress }, { 10, 0x01E, macros::kActionRelease } });
        std::vector<std::uint8_t> area(macros::MacroAreaSize(list).withNames);
        ASSERT_TRUE(macros::EncodeMacroArea(list, area, true));
        ASSERT_TRUE(roomy->SetMacroArea(0, area));
        ASSERT_TRUE(roomy->SaveState(state.string()));
    }
    const std::filesystem::path backup = root / "long.vxl";
    // Must run while the state file still holds the roomy keyboard, since the small one is saved
    // over it next.
    ASSERT_EQ(Sim({ "backup", backup.string() }).code, 0);

    // A keyboard whose macro area holds 128 bytes.
    auto small = sim::SimKeyboard::Create();
    small->SetMacroCapacityUnits(1);
    ASSERT_TRUE(small->SaveState(state.string()));
    // Read only after the small keyboard has been saved, so it is that keyboard which must stay
    // unchanged.
    const std::string memory = ReadWholeFile(state);

    const RunResult run = Sim({ "restore", backup.string() });
    // The code is 1 and not the 4 of a bad file: the backup is sound, but its 260 bytes do not fit
    // into 128.
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("too long to fit"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(state), memory);
}

TEST_F(CliTest, RestoreOfABadFileSendsNothing)
{
    ASSERT_EQ(Sim({ "assign", "A", "key:B" }).code, 0);
    const std::filesystem::path good = root / "good.vxl";
    ASSERT_EQ(Sim({ "backup", good.string() }).code, 0);
    const std::string bytes = ReadWholeFile(good);

    struct Case {
        const char* name;
        std::string content; // empty: the file is not made
    };
    std::string badChecksum = bytes;
    // XOR with a nonzero value is certain to change the byte, while the file keeps its length. The
    // cast is needed because the operation yields an int.
    badChecksum[31] = char(badChecksum[31] ^ 0x5A);
    const std::vector<Case> cases {
        { "truncated.vxl", bytes.substr(0, bytes.size() / 2) },
        { "checksum.vxl", badChecksum },
        { "text.vxl", "not a profile" },
        { "missing.vxl", "" },
    };
    const std::string memory = ReadWholeFile(state);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = root / c.name;
        // The case with empty content leaves the file out, which tests a path that does not exist.
        if (!c.content.empty())
            std::ofstream(file, std::ios::binary) << c.content;
        const RunResult run = Sim({ "--trace", "restore", file.string() });
        EXPECT_EQ(run.code, 4);
        // With --trace on, each exchange would add lines to stderr, so a single line means the
        // file was refused before anything was sent.
        ASSERT_EQ(run.ErrLines().size(), 1u) << run.err; // the cause, and no traffic at all
        EXPECT_NE(run.err.find(c.name), std::string::npos) << run.err;
        EXPECT_EQ(ReadWholeFile(state), memory);
        // The same files must fail the check that works without a keyboard.
        EXPECT_EQ(Run({ "validate", file.string() }).code, 4);
    }
    EXPECT_EQ(Sim({ "keys" }).out, "A               key:B\n");
}

// `lighting` shows and takes the window's values: the speed slider's position, the word of
// the direction image for the mode, the report rate in Hz. The record keeps its own bytes.
TEST_F(CliTest, LightingShowsAndTakesTheValuesOfTheWindow)
{
    struct Case {
        std::vector<std::string> options;
        const char* shown; // the speed, direction and report rate lines
        const char* record; // bytes 0-3: mode, brightness, speed, direction
        const char* rateByte; // byte 15
    };
    // The speed byte is 5 minus the slider: 0 gives 05, 5 gives 00, 3 gives 02. One direction byte
    // has different words by mode: FF is left in mode 1 and spread in mode 18. The last case gives
    // no speed and relies on the slider's 3 kept from the case before, so the order matters.
    const std::vector<Case> cases {
        { { "--mode", "1", "--speed", "0", "--direction", "left", "--report-rate", "1000" },
            "speed        0\ndirection    left\n", "01 05 05 FF", "00" },
        { { "--mode", "12", "--speed", "5", "--direction", "down", "--report-rate", "125" },
            "speed        5\ndirection    down\n", "0C 05 00 00", "03" },
        { { "--mode", "18", "--speed", "3", "--direction", "spread", "--report-rate", "500" },
            "speed        3\ndirection    spread\n", "12 05 02 FF", "01" },
        { { "--mode", "2", "--direction", "right", "--report-rate", "250" },
            "speed        3\ndirection    right\n", "02 05 02 00", "02" },
    };
    // Matched to the cases by index, so a case added or moved above needs the same change here.
    const std::array<const char*, 4> rates { "1000 Hz", "125 Hz", "500 Hz", "250 Hz" };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.record);
        // Fixes byte 1 of the record at 05 for each case.
        std::vector<std::string> args { "lighting", "--brightness", "5" };
        args.insert(args.end(), c.options.begin(), c.options.end());
        const RunResult set = Sim(args);
        ASSERT_EQ(set.code, 0) << set.err;
        const RunResult shown = Sim({ "lighting" });
        EXPECT_NE(shown.out.find(c.shown), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find(std::string("report rate  ") + rates[i] + "\n"), std::string::npos)
            << shown.out;
        const std::string dump = Sim({ "dump", "params" }).out;
        // Skips the six characters of "0000: ". Four bytes of two digits with three spaces between
        // them take 4 x 3 - 1 = 11 characters.
        EXPECT_EQ(dump.substr(6, 11), c.record) << dump;
        // Each byte takes three characters with its space, so byte 15 starts at 6 + 45 = 51.
        EXPECT_EQ(dump.substr(6 + 15 * 3, 2), c.rateByte) << dump;
    }
}

TEST_F(CliTest, UsageErrorsExitTwoWithOneLine)
{
    // Sim puts its own options in front, so the empty list is a call without a command and the
    // 5001 case gives --model a second time. Directions 1 and 255 and rate 2 are refused because
    // the command line takes words and Hz, not the record's bytes.
    const std::vector<std::vector<std::string>> cases {
        {},
        { "frobnicate" },
        { "--colour", "status" },
        { "--model", "5001", "status" },
        { "status", "extra" },
        { "profile", "0" },
        { "profile", "1", "2" },
        { "lighting", "--brightness", "6" },
        { "lighting", "--direction", "1" },
        { "lighting", "--direction", "255" },
        { "lighting", "--speed", "6" },
        { "lighting", "--report-rate", "2" },
        { "lighting", "--report-rate", "300" },
        { "lighting", "--colour", "12345G" },
        { "lighting", "--multicolour", "yes" },
        { "lighting", "--choice", "purple" },
        { "lighting", "--report-rate" },
        { "lighting", "--profile", "4" },
        { "keys", "--all" },
        { "assign", "A" },
        { "assign", "NoSuchKey", "disabled" },
        { "assign", "Fn", "disabled" },
        { "assign", "G0", "disabled" },
        { "assign", "A", "key:NoSuchKey" },
        { "assign", "A", "media:18" },
        { "assign", "A", "macro:0" },
        { "assign", "A", "macro:1:256" },
        { "assign", "A", "mouse:fourth" },
        { "dump", "keymap" },
        { "dump", "eeprom" },
        { "backup" },
        { "validate", "a.vxl", "b.vxl" },
        { "watch", "now" },
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        const RunResult run = Sim(args);
        EXPECT_EQ(run.code, 2);
        // Nothing may reach stdout, so a script reading the output does not take an error for a
        // result.
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.ErrLines().size(), 1u) << run.err;
    }
    // A macro the keyboard does not have is found once the keyboard has been read.
    EXPECT_EQ(Sim({ "assign", "A", "macro:7" }).code, 2);
}

// Messages in a user's words: an unknown option named as one, a missing file said the same
// way by every command that reads one, and counts of one in the singular.
TEST_F(CliTest, MessagesNameWhatIsWrongAndCountInTheSingular)
{
    const RunResult bogus = Sim({ "status", "--bogus" });
    EXPECT_EQ(bogus.code, 2);
    EXPECT_NE(bogus.err.find("status: unknown option '--bogus'"), std::string::npos) << bogus.err;
    EXPECT_NE(Sim({ "macros", "now" }).err.find("takes no arguments, not 'now'"), std::string::npos);

    const std::string missing = (root / "missing.vxl").string();
    // The full text is compared for all three commands, so their wording cannot drift apart.
    for (const char* command : { "restore", "validate", "import" }) {
        SCOPED_TRACE(command);
        const RunResult run = Sim({ command, missing });
        EXPECT_EQ(run.code, 4);
        EXPECT_EQ(run.err, "vexloctl: '" + missing + "' does not exist\n");
    }

    // One macro with one event, so that both "1 event" and "1 macro" have to appear in the
    // singular.
    const std::filesystem::path document = root / "one.json";
    std::ofstream(document) << R"({ "format": 2, "profiles": [ { "profile": 1, "assignments": [] },
        { "profile": 2, "assignments": [] }, { "profile": 3, "assignments": [] } ],
        "macros": [ { "id": 1, "name": "One", "repeat": 1,
                      "events": [ { "key": "A", "action": "press", "pause": 0 } ] } ] })";
    const RunResult imported = Sim({ "import", document.string() });
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(Sim({ "macros" }).out, "1\tOne\t1 event\trepeat 1\n\tA\tpress\t0 ms\n");
    const std::string backup = (root / "one.vxl").string();
    ASSERT_EQ(Sim({ "backup", backup }).code, 0);
    EXPECT_EQ(Run({ "validate", backup }).out, backup + ": valid, 1 macro\n");
}

TEST_F(CliTest, HelpOfEveryCommand)
{
    for (const char* command : { "list", "status", "profile", "lighting", "keys", "assign", "macros",
             "backup", "restore", "validate", "export", "import", "reset", "dump", "watch" }) {
        SCOPED_TRACE(command);
        // Run passes no simulated keyboard, so help has to work without one.
        const RunResult run = Run({ command, "--help" });
        EXPECT_EQ(run.code, 0);
        // A search limited to position 0 returns 0 only if the output begins with this text, and
        // npos otherwise.
        EXPECT_EQ(run.out.rfind(std::string("usage: vexloctl [GLOBAL OPTIONS] ") + command, 0), 0u)
            << run.out;
        EXPECT_EQ(Run({ "help", command }).out, run.out);
    }
    const RunResult general = Run({ "--help" });
    EXPECT_EQ(general.code, 0);
    EXPECT_NE(general.out.find("Exit codes"), std::string::npos);
}

TEST_F(CliTest, WithoutAKeyboardExitsThree)
{
    std::filesystem::create_directories(root / "empty");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>> { { "list" },
             { "status" }, { "lighting", "--brightness", "1" }, { "keys" }, { "dump", "status" } }) {
        SCOPED_TRACE(args.front());
        // An empty folder stands in for the place where devices are looked up, so a real keyboard
        // on the test machine cannot change the result. Start drops an inherited value of this
        // variable before it adds this one.
        const RunResult run = Run(args, { { "VEXLO_HIDRAW_ROOT", (root / "empty").string() } });
        EXPECT_EQ(run.code, 3);
        EXPECT_EQ(run.ErrLines().size(), 1u) << run.err;
    }
}

TEST_F(CliTest, CommandsThatOnlyReadLeaveTheSettingsAlone)
{
    for (const std::vector<std::string>& args :
        std::vector<std::vector<std::string>> { { "status" }, { "--json", "lighting" }, { "keys" } }) {
        SCOPED_TRACE(args.front());
        EXPECT_EQ(Sim(args).code, 0);
        // Start names this folder as XDG_CONFIG_HOME and the fixture does not create it, so if it
        // exists the program has written settings.
        EXPECT_FALSE(std::filesystem::exists(root / "config"));
    }
}

TEST_F(CliTest, StateFileOfAnotherModelOrDamagedIsKept)
{
    // The first run creates the state file as model 5000; opening it as 5004 must then fail and
    // leave it as it was.
    ASSERT_EQ(Sim({ "assign", "A", "disabled" }, "5000").code, 0);
    const std::string memory = ReadWholeFile(state);
    const RunResult other = Sim({ "status" }, "5004");
    EXPECT_EQ(other.code, 4);
    EXPECT_EQ(ReadWholeFile(state), memory);

    // Opening for output empties the file first, so it ends up seven bytes short.
    std::ofstream(state, std::ios::binary) << memory.substr(0, memory.size() - 7);
    // The model is the right one here, so the missing bytes are the only reason to refuse.
    EXPECT_EQ(Sim({ "status" }, "5000").code, 4);
    // The length must still be the short one: the program may neither repair the file nor replace
    // it with a new keyboard.
    EXPECT_EQ(ReadWholeFile(state).size(), memory.size() - 7);
}

} // namespace
} // namespace vexlo::cli::test
