// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/Texts.h"
#include "settings/AtomicFile.h"
#include "settings/IniFile.h"
#include "settings/Language.h"
#include "settings/TempDir.h"
#include "settings/TextKeys.h"

#include "keys/KeyTables.h"

#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace vexlo::settings {
namespace {

using test::TempDir;
using test::WriteBytes;

// Checks the language files and the lookups on them. Some tests write small files to a temporary
// folder to fix the rules of Texts; others read the real files under the source folder, so a
// change to the data or the sources can make them fail. Placeholders feeds both Conversions and
// TranslationProblems, and Lang0409.ini is the measure for keys and placeholders. The checkers for
// translations and for stray literals are first tried on made-up input, then run on the real one.
const std::filesystem::path kDataFolder = std::filesystem::path(VEXLO_SOURCE_DIR) / "data";

TEST(Texts, LookupCases)
{
    TempDir dir;
    // LONG is 300 characters, over the 259 a lookup gives back. EMPTY is there to tell an empty
    // value from a missing key, which gives "#Error".
    WriteBytes(dir / "Lang0409.ini",
        "[TEXT]\nEMPTY=\nLONG=" + std::string(300, 'x')
            + "\nHELLO=Hello\n[LIGHT]\nSpeed=Speed\n[MODE]\n20=Custom\n");
    const Texts texts(dir.path());
    EXPECT_EQ(texts.GetText("HELLO", 0), "Hello");
    EXPECT_EQ(texts.GetText("hello", 0), "Hello");
    EXPECT_EQ(texts.GetText("ABSENT", 0), "#Error");
    EXPECT_EQ(texts.GetText("EMPTY", 0), "");
    EXPECT_EQ(texts.GetText("LONG", 0), std::string(259, 'x'));
    EXPECT_EQ(texts.GetText("Speed", 0), "#Error") << "sections are separate";
    EXPECT_EQ(texts.GetLightText("Speed", 0), "Speed");
    EXPECT_EQ(texts.GetModeText(20, 0), "Custom");
    EXPECT_EQ(texts.GetModeText(19, 0), "#Error");
    EXPECT_EQ(texts.GetText("HELLO", 42), "Hello") << "an unknown index reads the first language";

    const Texts missing(dir / "nowhere");
    EXPECT_EQ(missing.GetText("HELLO", 0), "#Error");
    EXPECT_EQ(missing.GetLightText("Speed", 0), "#Error");
}

TEST(Texts, ReadsTheFileAnewAndAsksForTheIndexEveryTime)
{
    TempDir dir;
    WriteBytes(dir / "Lang0409.ini", "[TEXT]\nK=before\n");
    int asked = 0;
    // GetText without an index calls this function; two lookups must make asked 2, so neither the
    // index nor the file is kept between them.
    const Texts texts(dir.path(), [&] {
        ++asked;
        return 0;
    });
    EXPECT_EQ(texts.GetText("K"), "before");
    WriteBytes(dir / "Lang0409.ini", "[TEXT]\nK=after\n");
    EXPECT_EQ(texts.GetText("K"), "after");
    EXPECT_EQ(asked, 2);
}

TEST(Texts, AnotherLanguageTakesWhatItsFileLacksFromEnglish)
{
    TempDir dir;
    // The lookup goes through the language's own file, then English, then "#Error". OK is in both
    // files, NEW only in English, and the whole [MODE] section is missing from the German one.
    WriteBytes(dir / "Lang0409.ini", "[TEXT]\nOK=OK\nNEW=New text\nEMPTY=x\n[MODE]\n1=Wave\n");
    WriteBytes(dir / "Lang0407.ini", "[TEXT]\nOK=Übernehmen\nEMPTY=\n");
    const Texts texts(dir.path());
    const int german = LanguageIndexOf(0x0407);
    EXPECT_EQ(texts.GetText("OK", german), "Übernehmen");
    EXPECT_EQ(texts.GetText("NEW", german), "New text") << "a key added since the translation";
    EXPECT_EQ(texts.GetModeText(1, german), "Wave");
    EXPECT_EQ(texts.GetText("EMPTY", german), "") << "an empty value is the translation's own";
    EXPECT_EQ(texts.GetText("ABSENT", german), "#Error");
    EXPECT_EQ(texts.GetText("OK", LanguageIndexOf(0x0419)), "OK") << "a language not installed";
    EXPECT_TRUE(texts.HasLanguageFile(german));
    EXPECT_FALSE(texts.HasLanguageFile(LanguageIndexOf(0x0419)));
}

// The printf conversions of a text, each as its length modifiers and type ("s", "d", "ld"),
// "%%" not counted. Flags, width and precision may differ between languages.
std::vector<std::string> Placeholders(std::string_view text)
{
    std::vector<std::string> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        size_t j = i + 1;
        // Skips flags, width and precision, so "%-3ld" comes out as "ld". The blank is a flag as
        // well: "100% sure" counts as a conversion of type "s".
        while (j < text.size() && std::string_view("-+ #0123456789.").find(text[j]) != std::string_view::npos)
            ++j;
        // Only "%%" with nothing between is a plain percent sign. Moving i to the second '%' keeps
        // it from starting a conversion of its own.
        if (j < text.size() && text[j] == '%' && j == i + 1) {
            i = j;
            continue;
        }
        std::string type;
        while (j < text.size() && (text[j] == 'h' || text[j] == 'l'))
            type += text[j++];
        // A text that ends inside a conversion is recorded with "?", so a lone '%' at the end
        // still counts as a difference.
        type += (j < text.size()) ? text[j] : '?';
        found.push_back(type);
        i = j;
    }
    return found;
}

std::string Conversions(std::string_view text)
{
    // Only the last letter of each type is kept, so "%s at %ld" gives "sd". Placeholders never
    // returns an empty type, so back() is valid.
    std::string letters;
    for (const std::string& p : Placeholders(text))
        letters += p.back();
    return letters;
}

size_t CharacterCount(std::string_view utf8)
{
    size_t count = 0;
    // Bytes of the form 10xxxxxx continue a character and are not counted: é is C3 A9, and only C3
    // counts.
    for (const char c : utf8)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// What is wrong with a translation measured against the English file: keys it lacks, empty
// values, values the lookup would cut, and placeholders that differ in number, order or type.
std::vector<std::string> TranslationProblems(const IniDocument& english, const IniDocument& translation)
{
    std::vector<std::string> problems;
    // The English file leads, so a key that only the translation has is not reported.
    for (const auto& section : english.SectionNames())
        for (const auto& key : english.KeyNames(section)) {
            const std::string where = section + "/" + key;
            const std::optional<std::string> value = translation.Find(section, key);
            // The checks below need a value, so a missing key is reported once only. An empty
            // value can be reported twice, if the English text has placeholders.
            if (!value) {
                problems.push_back(where + ": missing");
                continue;
            }
            if (value->empty())
                problems.push_back(where + ": empty");
            if (CharacterCount(*value) >= kTextBufferChars)
                problems.push_back(where + ": longer than a lookup reads");
            // The key was taken from this same English document, so Find has a value here.
            // Comparing the lists finds a different number, order or type.
            if (Placeholders(*value) != Placeholders(*english.Find(section, key)))
                problems.push_back(where + ": placeholders differ from English");
        }
    return problems;
}

TEST(LanguageFile, TranslationCheckFindsEachKindOfFault)
{
    const IniDocument english
        = IniDocument::Parse("[TEXT]\nA=Key %d\nB=File \"%s\" at %ld\nC=Plain\n[MODE]\n1=Wave\n");
    // The number is that of the messages, at most one of each kind for a key: in "type changed" A
    // goes from d to s and B from ld to d, which makes 2.
    const struct {
        const char* name;
        const char* translation;
        size_t problems;
    } cases[] = {
        { "complete", "[TEXT]\na=Taste %d\nB=Datei \"%s\" bei %ld\nC=Schlicht 100%%\n[MODE]\n1=Welle\n", 0 },
        { "flags and width may change", "[TEXT]\nA=Taste %-3d\nB=%10s %ld\nC=x\n[MODE]\n1=y\n", 0 },
        { "a key and a section missing", "[TEXT]\nA=Taste %d\nB=%s %ld\n", 2 },
        { "empty value", "[TEXT]\nA=Taste %d\nB=%s %ld\nC=\n[MODE]\n1=y\n", 1 },
        { "placeholder lost", "[TEXT]\nA=Taste\nB=%s %ld\nC=x\n[MODE]\n1=y\n", 1 },
        { "placeholder added", "[TEXT]\nA=Taste %d %d\nB=%s %ld\nC=%s\n[MODE]\n1=y\n", 2 },
        { "order swapped", "[TEXT]\nA=Taste %d\nB=%ld bei %s\nC=x\n[MODE]\n1=y\n", 1 },
        { "type changed", "[TEXT]\nA=Taste %s\nB=%s %d\nC=x\n[MODE]\n1=y\n", 2 },
        { "too long", "[TEXT]\nA=%d\nB=%s %ld\nC=x\n[MODE]\n1=", 1 },
    };
    for (const auto& c : cases) {
        std::string text = c.translation;
        // This case ends after "1=", so the letters added become that key's value, one character
        // more than a lookup returns.
        if (std::string_view(c.name) == "too long")
            text += std::string(kTextBufferChars, 'y') + "\n";
        const std::vector<std::string> problems = TranslationProblems(english, IniDocument::Parse(text));
        // The list is built only when the check fails, as the streamed part is not run otherwise.
        EXPECT_EQ(problems.size(), c.problems) << c.name << [&] {
            std::string list;
            for (const auto& p : problems)
                list += "\n  " + p;
            return list;
        }();
    }
}

// Run this one after a change to Lang0409.ini: it names every key some translation lacks.
TEST(LanguageFile, EveryTranslationHasEveryEnglishKeyWithItsPlaceholders)
{
    const Texts texts(kDataFolder);
    const IniDocument english = IniFile(texts.LanguageFile(0)).Load();
    // An English document without sections would make the loop below find no problems without
    // having compared anything.
    ASSERT_FALSE(english.SectionNames().empty());
    for (int index = 1; index < kSupportedLanguageCount; ++index) {
        SCOPED_TRACE(texts.LanguageFile(index).filename().string());
        ASSERT_TRUE(texts.HasLanguageFile(index));
        const IniDocument translation = IniFile(texts.LanguageFile(index)).Load();
        EXPECT_EQ(translation.encoding(), english.encoding());
        // ADD_FAILURE does not end the test, so one run can list the problems of several
        // languages.
        for (const std::string& problem : TranslationProblems(english, translation))
            ADD_FAILURE() << problem;
    }
}

TEST(LanguageFile, HasEveryKeyTheProgramLooksUp)
{
    const Texts texts(kDataFolder);
    ASSERT_TRUE(std::filesystem::exists(texts.LanguageFile(0)));
    // Collected first and reported together; the set also drops keys that several tables share.
    std::set<std::string> missing;
    auto check = [&](std::string_view section, std::string_view key) {
        if (key.empty())
            return;
        const std::string value = section == kLightSection ? texts.GetLightText(key, 0)
            : section == kModeSection                      ? texts.GetModeText(key, 0)
                                                           : texts.GetText(key, 0);
        if (value == kMissingText || value.empty())
            missing.insert(std::string(section) + "/" + std::string(key));
        // A lookup returns at most kTextBufferChars - 1 characters: a longer text is cut.
        if (value.size() >= kTextBufferChars - 1)
            missing.insert(std::string(section) + "/" + std::string(key) + " (cut)");
    };
    for (auto key : kTextKeys)
        check(kTextSection, key);
    for (auto key : kFileTextKeys)
        check(kTextSection, key);
    for (auto key : kLightKeys)
        check(kLightSection, key);
    for (int mode : kNamedModes)
        check(kModeSection, std::to_string(mode));
    // The tables of the keys module name their texts too, so a new row there needs its text in the
    // English file.
    for (const auto& row : keys::KeyInfoTable)
        check(kTextSection, row.nameKey);
    for (const auto& key : keys::NewKeyList)
        check(kTextSection, key.nameKey);
    for (const auto& media : keys::MediaList)
        check(kTextSection, media.nameKey);
    for (const auto& mouse : keys::MouseList)
        check(kTextSection, mouse.nameKey);
    for (const char* function : keys::FunctionList)
        check(kTextSection, function);
    EXPECT_TRUE(missing.empty()) << [&] {
        std::string list;
        for (const auto& m : missing)
            list += m + " ";
        return list;
    }();
}

TEST(LanguageFile, FormatArgumentsAreExactlyThoseTheCallersPass)
{
    // Each string lists the conversions in order by their letters: "sdd" is a string and two
    // integers. Length modifiers do not show, so %ld counts as "d". The order matters, because
    // printf-style arguments are matched by position.
    const std::map<std::string_view, std::string> expected = {
        { textkey::PROFILE_FORMAT_ERROR, "s" },
        { textkey::FIRMWARE_NO_UPDATER, "s" },
        { textkey::UNKNOWN_KEY, "d" },
        { textkey::MACRO_ERR_MAX, "d" },
        { textkey::MACRO_ACTION_ERR_DELAY_MAX, "d" },
        { textkey::BROWSER_FAILED, "s" },
        { textkey::NO_KEYBOARD_NO_ACCESS, "s" },
        { textkey::NO_KEYBOARD_NOT_SUPPORTED, "s" },
        { textkey::NO_KEYBOARD_FAILED, "s" },
        { textkey::MAIN_UNDO_STEP, "s" },
        { textkey::MAIN_REDO_STEP, "s" },
        { textkey::UNDO_STEP_CLEAR, "s" },
        { textkey::UNDO_STEP_DEFAULTS, "d" },
        { textkey::MAIN_PROMPT_TEXT_IMPORT_REFUSED, "s" },
        { textkey::AUTO_FOCUS_SOURCE, "s" },
        { textkey::AUTO_SOURCE_KWIN, "s" },
        { textkey::AUTO_SOURCE_KWIN_FAILED, "s" },
        { textkey::AUTO_SOURCE_GNOME_FAILED, "s" },
        { textkey::AUTO_SOURCE_GNOME_FORMAT, "s" },
        { textkey::IDLE_SOURCE, "s" },
        { textkey::AUTO_STATUS_SWITCHED, "ds" },
        { textkey::AUTO_STATUS_ALREADY, "ds" },
        { textkey::AUTO_STATUS_FAILED, "ds" },
        { textkey::AUTO_STATUS_LEFT, "s" },
        { textkey::AUTO_STATUS_NO_KEYBOARD, "s" },
        { textkey::AUTO_STATUS_PENDING, "s" },
        { textkey::AUTO_STATUS_EDITOR, "s" },
        { textkey::AUTO_STATUS_MANAGER, "s" },
        { textkey::AUTO_STATUS_BUSY, "s" },
        { textkey::ACCESSIBLE_KEY_BUTTON, "ss" },
        { textkey::ACCESSIBLE_KEY_FACTORY, "s" },
        { textkey::ACCESSIBLE_SENDS_MACRO, "s" },
        { textkey::ACCESSIBLE_SLIDER, "sdd" },
        { textkey::ACCESSIBLE_REPORT_RATE, "sd" },
        { textkey::SDK_SERVER_MEMORY_NOTICE, "s" },
        { textkey::SDK_SERVER_ENDED, "s" },
        { textkey::FILE_ERROR_DISK_FULL, "s" },
        { textkey::FILE_ERROR_NO_PERMISSION, "s" },
        { textkey::FILE_ERROR_READ_ONLY, "s" },
        { textkey::FILE_ERROR_FOLDER_IN_THE_WAY, "s" },
        { textkey::FILE_ERROR_NAME_TOO_LONG, "s" },
        { textkey::FILE_ERROR_OTHER, "s" },
        { textkey::FILE_DAMAGED_SET_ASIDE, "s" },
        { textkey::FILE_DAMAGED_NOT_SET_ASIDE, "s" },
        { textkey::FILE_UNREADABLE_KEPT, "s" },
        { textkey::FILE_CACHE_NOT_WRITTEN, "s" },
        { textkey::FILE_SETTINGS_NOT_WRITTEN, "s" },
        { textkey::FILE_BACKUP_NOT_WRITTEN, "s" },
        { textkey::FILE_EXPORT_NOT_WRITTEN, "s" },
        { textkey::SAFETY_COPY_FAILED, "s" },
        { textkey::SAFETY_RESTORE_PROMPT, "s" },
        { textkey::FILE_BACKUP_WRITTEN, "s" },
        { textkey::FILE_RESTORE_QUESTION, "s" },
        { textkey::FILE_RESTORE_DONE, "s" },
        { textkey::PLACE_MACRO, "d" },
        { textkey::PLACE_STEP, "d" },
        { textkey::PLACE_ASSIGNMENT, "d" },
        { textkey::PLACE_ITEM, "d" },
        { textkey::NO_KEYBOARD_FOUND_INTERFACE, "s" },
        { textkey::REPORT_SAVED, "s" },
        { textkey::REPORT_NOT_SAVED, "s" },
    };
    const IniDocument doc = IniFile(kDataFolder / "Lang0409.ini").Load();
    for (const auto& section : doc.SectionNames())
        for (const auto& key : doc.KeyNames(section)) {
            const auto it = expected.find(key);
            // A key not listed, or one outside [TEXT], must have no conversion at all, so a new
            // text with an argument has to be added to the table.
            const std::string want = (section == kTextSection && it != expected.end()) ? it->second : "";
            EXPECT_EQ(Conversions(*doc.Find(section, key)), want) << section << "/" << key;
        }
}

// Every [TEXT] key of the English file that the program's sources write as a string literal
// outside the key tables (settings/TextKeys.h, and keys/KeyTables.cpp for the keys' own names):
// such a key escapes the check that every language file has it. Comments do not count.
std::vector<std::string> TextKeysWrittenAsLiterals(const std::filesystem::path& sourceFolder)
{
    const IniDocument doc = IniFile(kDataFolder / "Lang0409.ini").Load();
    const std::vector<std::string> names = doc.KeyNames(kTextSection);
    // Literals are matched against this set by exact case, unlike a lookup in the file, which
    // ignores case.
    const std::set<std::string> keys(names.begin(), names.end());
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceFolder)) {
        const std::filesystem::path& file = entry.path();
        // Forward slashes on every platform, so the two excluded paths compare equal.
        const std::string relative = file.lexically_relative(sourceFolder).generic_string();
        if (!entry.is_regular_file() || (file.extension() != ".cpp" && file.extension() != ".h")
            || relative == "settings/TextKeys.h" || relative == "keys/KeyTables.cpp")
            continue;
        std::string text;
        if (!ReadWholeFile(file, text))
            continue;
        int lineNumber = 0;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            ++lineNumber;
            // The string literals of the line up to a comment.
            std::string literal;
            // The state starts afresh on each line, so a literal is not followed across a line
            // end.
            bool inString = false;
            for (size_t i = 0; i < line.size(); ++i) {
                const char c = line[i];
                // Two slashes inside a literal, as in a web address, do not end the line.
                if (!inString && c == '/' && i + 1 < line.size() && line[i + 1] == '/')
                    break;
                // An escape takes the next character with it, so an escaped quote does not close
                // the literal. The backslash is kept in its place, which stops the text on both
                // sides from joining into a key name.
                if (inString && c == '\\') {
                    ++i;
                    literal += '\\';
                    continue;
                }
                // A quote either opens or closes. On closing, literal holds the whole text and is
                // checked; it is emptied both times, so the next literal starts from nothing.
                if (c == '"') {
                    if (inString && keys.count(literal))
                        found.push_back(relative + ":" + std::to_string(lineNumber) + " " + literal);
                    inString = !inString;
                    literal.clear();
                } else if (inString) {
                    literal += c;
                }
            }
        }
    }
    return found;
}

TEST(LanguageFile, NoTextKeyIsWrittenAsALiteralOutsideTheKeyTables)
{
    // The check finds a key written the way that once let one escape it.
    TempDir dir;
    std::filesystem::create_directories(dir / "src/ui");
    // The sample has a key in a comment, then a key in code with another in the comment behind it,
    // then a literal that is no key. Only the one in code is expected, with its place in the file.
    WriteBytes(dir / "src/ui/Window.cpp",
        "// \"TRAY_OPEN\" in a comment is fine\n"
        "action.setText(Text(\"TRAY_IDLE_LIGHTS\", index)); // \"TRAY_EXIT\"\n"
        "const char* path = \"Skins/Arrow.jpg\";\n");
    // The keys come from the real English file, so TRAY_IDLE_LIGHTS has to stay in it for this
    // check to pass.
    EXPECT_EQ(TextKeysWrittenAsLiterals(dir / "src"),
        std::vector<std::string> { "ui/Window.cpp:2 TRAY_IDLE_LIGHTS" });

    const std::vector<std::string> literals
        = TextKeysWrittenAsLiterals(std::filesystem::path(VEXLO_SOURCE_DIR) / "src");
    std::string list;
    for (const std::string& literal : literals)
        list += "\n  " + literal;
    EXPECT_TRUE(literals.empty()) << "name these keys in settings/TextKeys.h:" << list;
}

TEST(LanguageFile, NoKeyIsShadowedByAnEarlierOne)
{
    // A repeated key would silently never be read; the second spelling is a typo to catch.
    std::string text;
    // The raw text is read, since a document's lookup gives only the first match and would not
    // show the repeat.
    ASSERT_TRUE(ReadWholeFile(kDataFolder / "Lang0409.ini", text));
    std::set<std::string> seen;
    std::string section;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            // The same key may stand in two sections, so the heading is part of what is stored, as
            // in "[TEXT]HELLO".
            section = line;
            continue;
        }
        std::string key = line.substr(0, line.find('='));
        // Lookups ignore case, so Hello and HELLO are the same key. The cast is needed because
        // toupper must not be given a negative char, which bytes above 127 can be.
        for (char& c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.insert(section + key).second) << section << key;
    }
}

TEST(LanguageFile, RecordDelayTextIsUsableAsASettingName)
{
    // The text itself serves as a key name here, so Set must accept it; a text with '=' in it, for
    // one, is refused as a key when writing.
    const std::string name = Texts(kDataFolder).GetText(textkey::MACRO_ACTION_RECORD_DELAY, 0);
    IniDocument doc;
    EXPECT_TRUE(doc.Set("PROFILES", name, "1"));
    EXPECT_EQ(doc.Find("PROFILES", name), "1");
}

} // namespace
} // namespace vexlo::settings
