#include "settings/Texts.h"
#include "settings/AtomicFile.h"
#include "settings/IniFile.h"
#include "settings/TempDir.h"
#include "settings/TextKeys.h"

#include "keys/KeyTables.h"

#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace vexlo::settings {
namespace {

using test::TempDir;
using test::WriteBytes;

const std::filesystem::path kDataFolder = std::filesystem::path(VEXLO_SOURCE_DIR) / "data";

TEST(Texts, LookupCases)
{
    TempDir dir;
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
    EXPECT_EQ(texts.GetText("HELLO", 7), "Hello") << "an unknown index reads the first language";

    const Texts missing(dir / "nowhere");
    EXPECT_EQ(missing.GetText("HELLO", 0), "#Error");
    EXPECT_EQ(missing.GetLightText("Speed", 0), "#Error");
}

TEST(Texts, ReadsTheFileAnewAndAsksForTheIndexEveryTime)
{
    TempDir dir;
    WriteBytes(dir / "Lang0409.ini", "[TEXT]\nK=before\n");
    int asked = 0;
    const Texts texts(dir.path(), [&] {
        ++asked;
        return 0;
    });
    EXPECT_EQ(texts.GetText("K"), "before");
    WriteBytes(dir / "Lang0409.ini", "[TEXT]\nK=after\n");
    EXPECT_EQ(texts.GetText("K"), "after");
    EXPECT_EQ(asked, 2);
}

// The printf conversions of a text ("%s", "%d", ...), "%%" not counted.
std::string Conversions(std::string_view text)
{
    std::string found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        size_t j = i + 1;
        while (
            j < text.size() && std::string_view("-+ #0123456789.hl").find(text[j]) != std::string_view::npos)
            ++j;
        if (j < text.size() && text[j] == '%' && j == i + 1) {
            i = j;
            continue;
        }
        found += (j < text.size()) ? text[j] : '?';
        i = j;
    }
    return found;
}

TEST(LanguageFile, HasEveryKeyTheProgramLooksUp)
{
    const Texts texts(kDataFolder);
    ASSERT_TRUE(std::filesystem::exists(texts.LanguageFile(0)));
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
    for (auto key : kLightKeys)
        check(kLightSection, key);
    for (int mode : kNamedModes)
        check(kModeSection, std::to_string(mode));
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
    };
    const IniDocument doc = IniFile(kDataFolder / "Lang0409.ini").Load();
    for (const auto& section : doc.SectionNames())
        for (const auto& key : doc.KeyNames(section)) {
            const auto it = expected.find(key);
            const std::string want = (section == kTextSection && it != expected.end()) ? it->second : "";
            EXPECT_EQ(Conversions(*doc.Find(section, key)), want) << section << "/" << key;
        }
}

TEST(LanguageFile, NoKeyIsShadowedByAnEarlierOne)
{
    // A repeated key would silently never be read; the second spelling is a typo to catch.
    std::string text;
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
            section = line;
            continue;
        }
        std::string key = line.substr(0, line.find('='));
        for (char& c : key)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.insert(section + key).second) << section << key;
    }
}

TEST(LanguageFile, RecordDelayTextIsUsableAsASettingName)
{
    const std::string name = Texts(kDataFolder).GetText(textkey::MACRO_ACTION_RECORD_DELAY, 0);
    IniDocument doc;
    EXPECT_TRUE(doc.Set("PROFILES", name, "1"));
    EXPECT_EQ(doc.Find("PROFILES", name), "1");
}

} // namespace
} // namespace vexlo::settings
