// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/IniFile.h"
#include "settings/TempDir.h"

#include <gtest/gtest.h>

namespace vexlo::settings {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Checks how INI text is read and written, through IniFile on files in a temporary folder and
// through IniDocument in memory. Two tables drive the main tests: a read case writes its bytes and
// looks up one key, a write case compares the whole file afterwards. The tests that use files make
// their own folder, so nothing carries over from one test to the next. The rest covers the
// remembered copy, cutting, integers, quoting and refused writes.
struct ReadCase {
    const char* name;
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
};

// Three lines compete for Red in Colors: two in the first section and one in the repeated
// [colors]. The first, 255,0,0, must win, while Late stands only in the repeated section and must
// still be found.
constexpr const char* kSample = "; comment=not a key\n"
                                "orphan=before any section\n"
                                "[Colors]\n"
                                "  Red = 255,0,0  \n"
                                "red=second match loses\n"
                                "Empty=\n"
                                "Quoted=\"  spaced  \"\n"
                                "Single='x'\n"
                                "Lonely\"=\"\n"
                                "Equals=a=b\n"
                                "NoValueLine\n"
                                "[ Other ]\n"
                                "Red=other section\n"
                                "[colors]\n"
                                "Late=from a repeated section\n"
                                "Red=repeated section loses\n";

// DEF is the default passed to each lookup, so a case that expects empty text shows the key was
// found, and DEF shows it was not.
const ReadCase kReadCases[] = {
    { "case-insensitive names, value trimmed", kSample, "COLORS", "RED", "255,0,0" },
    { "empty value is empty text", kSample, "Colors", "Empty", "" },
    { "matching quotes are removed", kSample, "Colors", "Quoted", "  spaced  " },
    { "single quotes too", kSample, "Colors", "Single", "x" },
    { "value keeps later equals signs", kSample, "Colors", "Equals", "a=b" },
    { "section name is trimmed", kSample, "Other", "Red", "other section" },
    { "repeated section is searched", kSample, "Colors", "Late", "from a repeated section" },
    { "missing key gives default", kSample, "Colors", "Blue", "DEF" },
    { "missing section gives default", kSample, "Nope", "Red", "DEF" },
    { "comment is not a key", kSample, "Colors", "; comment", "DEF" },
    { "key outside a section is not found", kSample, "", "orphan", "DEF" },
    { "line without '=' is not a key", kSample, "Colors", "NoValueLine", "DEF" },
    { "CRLF lines", "[S]\r\nK=v\r\nL=w\r\n", "S", "L", "w" },
    { "UTF-8 BOM", "\xEF\xBB\xBF[S]\nK=v\n", "S", "K", "v" },
    { "UTF-16LE with BOM", "\xFF\xFE[\0S\0]\0\n\0K\0=\0\xE9\0\n\0", "S", "K", "\xC3\xA9" },
    { "invalid UTF-8 becomes U+FFFD",
        "[S]\nK=a\xFF"
        "b\n",
        "S", "K",
        "a\xEF\xBF\xBD"
        "b" },
    { "empty file", "", "S", "K", "DEF" },
};

TEST(IniFile, ReadsLikeTheSystemProfileFunctions)
{
    TempDir dir;
    for (const auto& c : kReadCases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "case.ini";
        // The UTF-16 case holds NUL bytes: size it from its known layout.
        std::string_view bytes(c.file);
        // A view made from a plain pointer ends at the first NUL, here after FF FE and '[', so 3
        // bytes. The size is set again to 18: 2 for the mark and 8 code units of 2 bytes. Another
        // UTF-16 case of a different length would need its own size.
        if (bytes.size() >= 2 && bytes[0] == '\xFF')
            bytes = std::string_view(c.file, 2 + 2 * 8);
        WriteBytes(file, bytes);
        EXPECT_EQ(IniFile(file).GetString(c.section, c.key, "DEF"), c.expected);
    }
}

TEST(IniFile, MissingFileGivesDefaultWithTrailingBlanksRemoved)
{
    TempDir dir;
    EXPECT_EQ(IniFile(dir / "absent.ini").GetString("S", "K", "#Error  "), "#Error");
    EXPECT_EQ(IniFile(dir / "absent.ini").GetInt("S", "K", 7), 7);
}

TEST(IniFile, FileReadOnceKeepsWhatItReadAndWhatItWrites)
{
    TempDir dir;
    const auto file = dir / "skin.ini";
    WriteBytes(file, "[BUTTONINFO]\nKEY_001=1,2,3,4\nCount=7\n");
    const IniFile skin = IniFile::ReadOnce(file);
    const IniFile copy = skin;
    // Count is gone from the file now, so the 7 below can only come from what ReadOnce kept, which
    // the copy holds too.
    WriteBytes(file, "[BUTTONINFO]\nKEY_001=9,9,9,9\n");
    EXPECT_EQ(skin.GetString("buttoninfo", "key_001", ""), "1,2,3,4");
    EXPECT_EQ(copy.GetInt("BUTTONINFO", "Count", 0), 7);
    EXPECT_EQ(skin.GetString("BUTTONINFO", "missing", "def  "), "def");

    // The write updates the kept text but starts from the file as it is now, so KEY_001 stays
    // 9,9,9,9 there and does not go back to 1,2,3,4.
    ASSERT_TRUE(skin.WriteString("BUTTONINFO", "Count", "8"));
    EXPECT_EQ(skin.GetInt("BUTTONINFO", "Count", 0), 8);
    EXPECT_EQ(IniFile(file).GetString("BUTTONINFO", "KEY_001", ""), "9,9,9,9") << "the write kept the file";

    const IniFile absent = IniFile::ReadOnce(dir / "absent.ini");
    WriteBytes(dir / "absent.ini", "[S]\nK=V\n");
    EXPECT_EQ(absent.GetString("S", "K", "#Error"), "#Error");
}

// The size counts characters, not bytes, with one reserved for the end: size 3 leaves two é, which
// are 4 bytes, and size 260 leaves 259 letters. Size 0 gives empty text, and a default is cut the
// same way.
TEST(IniFile, ValueIsCutToTheBufferWithoutSplittingCharacters)
{
    TempDir dir;
    const auto file = dir / "long.ini";
    WriteBytes(file, "[S]\nK=" + std::string(300, 'a') + "\nU=\xC3\xA9\xC3\xA9\xC3\xA9\n");
    IniFile ini(file);
    EXPECT_EQ(ini.GetString("S", "K", "", 260), std::string(259, 'a'));
    EXPECT_EQ(ini.GetString("S", "U", "", 3), "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(ini.GetString("S", "K", "", 0), "");
    EXPECT_EQ(ini.GetString("S", "missing", "abcdef", 4), "abc");
}

// The default is for a missing key only. C has no leading digits and D is empty, yet both exist
// and give 0; E is absent and gives 9.
TEST(IniFile, IntegersReadLeadingDigits)
{
    TempDir dir;
    const auto file = dir / "int.ini";
    WriteBytes(file, "[S]\nA=42abc\nB=-7\nC=x1\nD=\n");
    IniFile ini(file);
    EXPECT_EQ(ini.GetInt("S", "A", 9), 42);
    EXPECT_EQ(ini.GetInt("S", "B", 9), -7);
    EXPECT_EQ(ini.GetInt("S", "C", 9), 0);
    EXPECT_EQ(ini.GetInt("S", "D", 9), 0);
    EXPECT_EQ(ini.GetInt("S", "E", 9), 9);
}

struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// The expected text is the whole file, so a lost comment, blank line or line end fails the case. A
// rewritten line drops the blanks round its name: "  kEy = old" becomes "kEy=new".
const WriteCase kWriteCases[] = {
    { "creates a missing file", nullptr, "S", "K", "v", "[S]\nK=v\n" },
    { "replaces the first match only, keeping its spelling", "[s]\n  kEy = old\nKEY=dup\n", "S", "key", "new",
        "[s]\nkEy=new\nKEY=dup\n" },
    { "adds a key at the end of its section, before blank lines", "[A]\nx=1\n\n[B]\ny=2\n", "a", "z", "3",
        "[A]\nx=1\nz=3\n\n[B]\ny=2\n" },
    { "adds a missing section at the end", "; keep me\n[A]\nx=1\n", "B", "y", "",
        "; keep me\n[A]\nx=1\n\n[B]\ny=\n" },
    { "keeps CRLF line ends", "[A]\r\nx=1\r\n", "A", "x", "2", "[A]\r\nx=2\r\n" },
    { "quotes a value that would lose its blanks", "[A]\n", "A", "k", " x ", "[A]\nk=\" x \"\n" },
    { "keeps a UTF-8 BOM", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "\xC3\xA9", "\xEF\xBB\xBF[A]\nx=\xC3\xA9\n" },
};

TEST(IniFile, WritingKeepsTheRestOfTheFile)
{
    TempDir dir;
    for (const auto& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "w.ini";
        // The cases share one file name, so the file of the case before must go, or a case that
        // starts without a file would find one.
        std::filesystem::remove(file);
        if (c.before)
            WriteBytes(file, c.before);
        ASSERT_TRUE(IniFile(file).WriteString(c.section, c.key, c.value));
        EXPECT_EQ(ReadBytes(file), c.after);
    }
}

TEST(IniFile, WrittenValuesReadBackUnchanged)
{
    // Blanks and matching quotes are stripped on reading, so Serialize has to protect them;
    // without that 'single' would come back as single.
    for (const char* value : { "plain", " lead", "trail\t", "\"quoted\"", "'single'", "\"", "a\"", "" }) {
        IniDocument doc;
        ASSERT_TRUE(doc.Set("S", "k", value));
        EXPECT_EQ(IniDocument::Parse(doc.Serialize()).Find("S", "k"), value) << value;
    }
}

TEST(IniFile, UnicodeFileStaysUnicodeWhenWritten)
{
    TempDir dir;
    const auto file = dir / "u16.ini";
    WriteBytes(file, std::string_view("\xFF\xFE[\0A\0]\0\n\0", 10));
    IniFile ini(file);
    ASSERT_TRUE(ini.WriteString("A", "k", "\xE2\x82\xAC"));
    // The length is given because the bytes hold NULs: the 10 old bytes and 4 new code units make
    // 18. The euro sign is three bytes in UTF-8 and the one unit AC 20 here.
    EXPECT_EQ(ReadBytes(file), std::string("\xFF\xFE[\0A\0]\0\n\0k\0=\0\xAC\x20\n\0", 18));
    EXPECT_EQ(ini.GetString("A", "k", ""), "\xE2\x82\xAC");
}

TEST(IniFile, RefusesNamesAndValuesThatWouldBreakTheFile)
{
    TempDir dir;
    const auto file = dir / "r.ini";
    WriteBytes(file, "[A]\nx=1\n");
    IniFile ini(file);
    // A line break in the value would start a new section, '=' would end the key early and ']' the
    // section name, so each is refused and the file keeps its bytes.
    EXPECT_FALSE(ini.WriteString("A", "x", "1\n[B]\ny=2"));
    EXPECT_FALSE(ini.WriteString("A", "a=b", "1"));
    EXPECT_FALSE(ini.WriteString("A]", "x", "1"));
    EXPECT_FALSE(ini.WriteString("A", "", "1"));
    EXPECT_EQ(ReadBytes(file), "[A]\nx=1\n");
}

TEST(IniFile, WriteIntoMissingFolderFails)
{
    TempDir dir;
    EXPECT_FALSE(IniFile(dir / "no" / "such.ini").WriteString("A", "x", "1"));
}

} // namespace
} // namespace vexlo::settings
