// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/AppPaths.h"
#include "settings/Language.h"
#include "settings/SettingsStore.h"
#include "settings/TempDir.h"
#include "settings/UserDataFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vexlo::settings {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Checks where settings live and what they give back: typed values kept in an INI file, the
// language picked from a stored choice or the desktop, the user's data folder and the search for
// the program folder. A RegistryKey must be opened before it holds anything; LanguageSettings
// works on such a key together with a function that gives the system's language. AppPaths names
// the template that EnsureUserDataFolder copies. Locale variables belong to the whole process, so
// the test that changes them puts them back through LocaleEnvironment.
TEST(RegistryKey, KeepsValueTypes)
{
    TempDir dir;
    RegistryKey key;
    ASSERT_TRUE(key.OpenOrCreate(dir / "cfg" / "registry.ini", kProgramKeyPath));
    EXPECT_FALSE(key.QueryDword("dwLanguageId"));
    ASSERT_TRUE(key.SetDword("dwLanguageId", 0x0409));
    ASSERT_TRUE(key.SetString("name", "trailing blank "));
    EXPECT_EQ(key.QueryDword("dwLanguageId"), 0x0409u);
    EXPECT_EQ(key.QueryString("name"), "trailing blank ");
    EXPECT_FALSE(key.QueryString("dwLanguageId")) << "a DWORD is not a string";
    EXPECT_FALSE(key.QueryDword("name")) << "a string is not a DWORD";

    RegistryKey other;
    ASSERT_TRUE(other.OpenOrCreate(dir / "cfg" / "registry.ini", "Software\\Other"));
    EXPECT_FALSE(other.QueryDword("dwLanguageId")) << "keys are separate";
}

TEST(RegistryKey, KeyThatCannotBeCreatedDoesNothing)
{
    TempDir dir;
    // A plain file stands where the folder would have to be, so the key cannot be created. The key
    // object can still be called: writes return false and queries give no value.
    WriteBytes(dir / "file", "x");
    RegistryKey key;
    EXPECT_FALSE(key.OpenOrCreate(dir / "file" / "registry.ini", kProgramKeyPath));
    EXPECT_FALSE(key.SetDword("dwLanguageId", 1));
    EXPECT_FALSE(key.QueryDword("dwLanguageId"));
}

TEST(RegistryKey, ReadOnlyKeyReadsAndCreatesNothing)
{
    TempDir dir;
    RegistryKey missing;
    missing.OpenReadOnly(dir / "cfg" / "registry.ini", kProgramKeyPath);
    // Choosing the language reads the system's and stores nothing.
    LanguageSettings language(missing, [] { return uint16_t { 0x0C09 }; });
    EXPECT_EQ(language.GetLanguageId(), 1033u);
    EXPECT_FALSE(missing.SetString("name", "x"));
    EXPECT_FALSE(std::filesystem::exists(dir / "cfg"));

    RegistryKey writer;
    ASSERT_TRUE(writer.OpenOrCreate(dir / "registry.ini", kProgramKeyPath));
    ASSERT_TRUE(writer.SetDword(kLanguageIdValue, 2052));
    // The bytes are compared, so a refused write that still touched the file would show.
    const std::string before = ReadBytes(dir / "registry.ini");
    RegistryKey reader;
    reader.OpenReadOnly(dir / "registry.ini", kProgramKeyPath);
    EXPECT_EQ(reader.QueryDword(kLanguageIdValue), 2052u);
    EXPECT_FALSE(reader.SetDword(kLanguageIdValue, 1033));
    EXPECT_EQ(ReadBytes(dir / "registry.ini"), before);
}

TEST(FrameworkStore, StringsUnderTheApplicationTitle)
{
    TempDir dir;
    const auto file = dir / "registry.ini";
    FrameworkStore store(file, "Vexlo K7");
    EXPECT_EQ(store.GetProfileString(kProfilesSection, "Flip", "0"), "0");
    EXPECT_EQ(store.GetProfileInt(kProfilesSection, "Flip", 5), 5);
    ASSERT_TRUE(store.WriteProfileInt(kProfilesSection, "Flip", 1));
    ASSERT_TRUE(store.WriteProfileString(kProfilesSection, "PROFILE01", "Gaming"));
    EXPECT_EQ(store.GetProfileInt(kProfilesSection, "flip", 0), 1);
    EXPECT_EQ(store.GetProfileString(kProfilesSection, "PROFILE01"), "Gaming");
    EXPECT_NE(ReadBytes(file).find("[Software\\Vexlo_Ombrix\\Vexlo K7\\PROFILES]"), std::string::npos);
}

// The id and the file are checked apart, because they can disagree: a stored 0x0405 stays the id
// while its texts come from Lang0409.ini.
struct LanguageCase {
    const char* name;
    std::optional<uint32_t> stored; // nullopt: no value; 0xFFFFFFFF: a string value
    uint16_t system;
    uint32_t expectedId;
    const char* expectedFile;
    // The value expected in the key afterwards; 0 where the desktop decides, even if nothing was
    // stored before.
    uint32_t expectedStored;
};

TEST(LanguageSettings, TheDesktopDecidesUnlessTheUserChose)
{
    const LanguageCase cases[] = {
        { "first run, English (Australia)", std::nullopt, 0x0C09, 1033, "Lang0409.ini", 0 },
        { "first run, German", std::nullopt, 0x0407, 0x0407, "Lang0407.ini", 0 },
        { "Austrian German reads German", std::nullopt, 0x0C07, 0x0407, "Lang0407.ini", 0 },
        { "Portuguese of Portugal reads the Brazilian texts", 0u, 0x0816, 0x0416, "Lang0416.ini", 0 },
        { "Mexican Spanish reads Spanish", 0u, 0x080A, 0x0C0A, "Lang0C0A.ini", 0 },
        { "Singapore reads simplified Chinese", 0u, 0x1004, 0x0804, "Lang0804.ini", 0 },
        { "traditional Chinese has no texts: English", 0u, 0x0C04, 1033, "Lang0409.ini", 0 },
        { "Czech has no texts: English", 0u, 0x0405, 1033, "Lang0409.ini", 0 },
        { "a chosen language wins over the desktop", 0x0411u, 0x0419, 0x0411, "Lang0411.ini", 0x0411 },
        { "hand-set unsupported id is kept, English texts", 0x0405u, 0x0409, 0x0405, "Lang0409.ini", 0x0405 },
        { "a value that is not a DWORD is replaced", 0xFFFFFFFFu, 0x0419, 0x0419, "Lang0419.ini", 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder and key are new for each case, since a value left by one case would decide
        // the next.
        TempDir dir;
        RegistryKey key;
        ASSERT_TRUE(key.OpenOrCreate(dir / "registry.ini", kProgramKeyPath));
        // The marker must be tested first: it is a set optional too and would otherwise be written
        // as a DWORD.
        if (c.stored == 0xFFFFFFFFu)
            key.SetString(kLanguageIdValue, "1033");
        else if (c.stored)
            key.SetDword(kLanguageIdValue, *c.stored);
        LanguageSettings language(key, [&] { return c.system; });
        EXPECT_EQ(language.GetLanguageId(), c.expectedId);
        EXPECT_EQ(LanguageFilePath("/p", language.GetLanguageIndex()),
            std::filesystem::path("/p") / c.expectedFile);
        // The comparison also fails when no DWORD is there, so the first-run cases show that a 0
        // is written.
        EXPECT_EQ(key.QueryDword(kLanguageIdValue), c.expectedStored) << "only a user's choice is stored";
    }
}

TEST(LanguageSettings, FollowsADesktopChangeUntilTheUserChooses)
{
    TempDir dir;
    RegistryKey key;
    ASSERT_TRUE(key.OpenOrCreate(dir / "registry.ini", kProgramKeyPath));
    // The function below reads this variable by reference, so assigning to it stands for a change
    // of the desktop's language.
    uint16_t desktop = 0x0407;
    LanguageSettings language(key, [&] { return desktop; });
    EXPECT_EQ(language.GetLanguageId(), 0x0407u);
    desktop = 0x0412;
    EXPECT_EQ(language.GetLanguageId(), 0x0412u) << "the next start under another locale";
    ASSERT_TRUE(language.ChooseLanguage(0x040C));
    EXPECT_EQ(language.GetLanguageId(), 0x040Cu);
    EXPECT_EQ(language.ChosenLanguageId(), 0x040Cu);
    // Undoing the choice brings back 0x0412, which the desktop still reports, and not an earlier
    // answer.
    ASSERT_TRUE(language.ChooseLanguage(kFollowSystemLanguage));
    EXPECT_EQ(language.GetLanguageId(), 0x0412u);
}

TEST(LanguageSettings, ClosedKeyGivesTheDefaultEveryTime)
{
    // Never opened, so there is no stored choice to read; the system's 0x1009 still maps to 1033.
    RegistryKey closed;
    LanguageSettings language(closed, [] { return uint16_t { 0x1009 }; });
    EXPECT_EQ(language.GetLanguageId(), 1033u);
    EXPECT_EQ(language.GetLanguageIndex(), 0);
}

TEST(Language, LocaleNamesAndRegionalMapping)
{
    // Encoding and modifier after the name are ignored, '-' works like '_', and an unknown country
    // falls back to the language's main id, as fr_XX gives 0x040C. An unknown language gives 0,
    // which the caller must handle.
    const std::pair<const char*, uint16_t> locales[] = {
        { "en_AU.UTF-8", 0x0C09 },
        { "de_AT.UTF-8@euro", 0x0C07 },
        { "fr_CA", 0x0C0C },
        { "zh_HK.UTF-8", 0x0C04 },
        { "zh_SG", 0x1004 },
        { "fr_XX", 0x040C },
        { "C", 0x0409 },
        { "POSIX", 0x0409 },
        { "xx_YY", 0 },
        { "en-GB", 0x0809 },
        { "pt_PT.UTF-8", 0x0816 },
        { "es_AR", 0x2C0A },
    };
    for (const auto& [locale, id] : locales)
        EXPECT_EQ(LanguageIdForLocale(locale), id) << locale;
    // Regions fold onto one id of their language. The low ten bits name the language, so 0xE40C
    // and 0x040C share 0x00C. 0x0C04 becomes 0x0404 and not 0x0804, which keeps traditional and
    // simplified Chinese apart.
    EXPECT_EQ(MapSystemLanguage(0x0C04), 0x0404);
    EXPECT_EQ(MapSystemLanguage(0x1004), 0x0804);
    EXPECT_EQ(MapSystemLanguage(0xE40C), 0x040C);
    EXPECT_EQ(MapSystemLanguage(0x0411), 0x0411);
    // The count is one past the last index, and such an index names the English file.
    EXPECT_EQ(LanguageFilePath("/p", kSupportedLanguageCount), std::filesystem::path("/p/Lang0409.ini"));
}

// Sets locale variables for one test and puts the old values back.
class LocaleEnvironment {
public:
    LocaleEnvironment()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            // The text is copied, because a later setenv may invalidate what getenv returned, and
            // an unset variable is kept apart from an empty one.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Runs also when a check in the test fails, so later tests see the old environment. A variable
    // that was unset is removed, not set to empty text.
    ~LocaleEnvironment()
    {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    // Null unsets a variable, while "" leaves it set to empty text, so a test can try both.
    void Set(const char* lcAll, const char* lcMessages, const char* lang)
    {
        const char* values[] = { lcAll, lcMessages, lang };
        for (int i = 0; i < 3; ++i)
            values[i] ? ::setenv(kNames[i], values[i], 1) : ::unsetenv(kNames[i]);
    }

private:
    // The order must match the arguments of Set, which pairs the two arrays by position.
    static constexpr const char* kNames[] = { "LC_ALL", "LC_MESSAGES", "LANG" };
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Language, SystemLanguageComesFromTheFirstLocaleVariableSet)
{
    LocaleEnvironment env;
    // With LC_ALL unset, LC_MESSAGES comes before LANG: de_CH gives 0x0807 and fr_FR has no
    // effect.
    env.Set(nullptr, "de_CH.UTF-8", "fr_FR.UTF-8");
    EXPECT_EQ(SystemDefaultLanguageId(), 0x0807);
    env.Set("en_NZ.UTF-8", "de_CH.UTF-8", nullptr);
    EXPECT_EQ(SystemDefaultLanguageId(), 0x1409);
    env.Set("", "", "zz_ZZ");
    EXPECT_EQ(SystemDefaultLanguageId(), 0x0409) << "an unknown language falls back to English";
    env.Set(nullptr, nullptr, nullptr);
    EXPECT_EQ(SystemDefaultLanguageId(), 0x0409);
}

TEST(UserDataFolder, SeedsThreeCopiesOnceAndLeavesAnExistingFolderAlone)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "prog" / "Skins");
    const std::string templateText = "[PRESENTMODE]\r\nmode=0\r\n[MODENAME]\r\n0=First\r\n";
    // The CRLF line ends show that the copies are made byte for byte.
    WriteBytes(dir / "prog" / "Skins" / "UserDengColor_3.userd", templateText);
    const AppPaths paths = AppPaths::ForProgramFolder(dir / "prog");
    const UserDataFolder data = UserDataFolder::At(dir / "share" / "Taviro");

    ASSERT_TRUE(EnsureUserDataFolder(data, paths));
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(ReadBytes(data.ColourFile(n)), templateText) << n;
    EXPECT_EQ(data.ColourFile(2), dir / "share" / "Taviro" / "UserDengColor_2.userd");
    EXPECT_EQ(data.wskbIni, dir / "share" / "Taviro" / "wskb.ini");

    // The folder existing is what stops the seeding, not the files: two deleted copies stay away
    // and the painted one keeps its content.
    std::filesystem::remove(data.ColourFile(0));
    std::filesystem::remove(data.ColourFile(1));
    WriteBytes(data.ColourFile(2), "painted");
    ASSERT_TRUE(EnsureUserDataFolder(data, paths));
    EXPECT_FALSE(std::filesystem::exists(data.ColourFile(0)));
    EXPECT_FALSE(std::filesystem::exists(data.ColourFile(1)));
    EXPECT_EQ(ReadBytes(data.ColourFile(2)), "painted");
}

TEST(UserDataFolder, MissingTemplateGivesEmptyFiles)
{
    TempDir dir;
    const UserDataFolder data = UserDataFolder::At(dir / "Taviro");
    // A missing template is no error: the three files are still made, each of 0 bytes.
    ASSERT_TRUE(EnsureUserDataFolder(data, AppPaths::ForProgramFolder(dir / "noprog")));
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(std::filesystem::exists(data.ColourFile(n)));
        EXPECT_EQ(std::filesystem::file_size(data.ColourFile(n)), 0u);
    }
}

TEST(AppPaths, ProgramFolderIsTheExecutablesWhenItHoldsSkins)
{
    TempDir dir;
    // Both candidate folders hold Skins, so the result shows that the executable's own folder
    // comes before ../share/vexlo.
    std::filesystem::create_directories(dir / "bin" / "Skins");
    std::filesystem::create_directories(dir / "share" / "vexlo" / "Skins");
    const AppPaths local = AppPaths::FromExecutable(dir / "bin" / "vexlo", "/usr/share/vexlo");
    EXPECT_EQ(local.programFolder, dir / "bin");
    EXPECT_EQ(local.executableFileName, "vexlo");
    EXPECT_EQ(local.mainSkinFile, dir / "bin" / "Skins" / "Main.ini");
    EXPECT_EQ(local.TemplateColourFile(), dir / "bin" / "Skins" / "UserDengColor_3.userd");
    EXPECT_EQ(local.helpFolder, dir / "bin" / "Help");
    EXPECT_EQ(local.daemonFile, dir / "bin" / "harlux");
}

TEST(AppPaths, InstalledLayoutIsFoundUnderAnyPrefixThenTheConfiguredFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "moved" / "bin");
    std::filesystem::create_directories(dir / "moved" / "share" / "vexlo" / "Skins");
    std::filesystem::create_directories(dir / "bare" / "bin");
    // The configured folder holds Skins as well, so the first result below shows that the prefix
    // found from the executable wins over it.
    std::filesystem::create_directories(dir / "configured" / "Skins");

    const AppPaths moved = AppPaths::FromExecutable(dir / "moved" / "bin" / "vexlo", dir / "configured");
    EXPECT_EQ(moved.programFolder, dir / "moved" / "share" / "vexlo");
    EXPECT_EQ(moved.mainSkinFile, dir / "moved" / "share" / "vexlo" / "Skins" / "Main.ini");
    // The daemon's path is beside the executable, even when the data folder is elsewhere.
    EXPECT_EQ(moved.daemonFile, dir / "moved" / "bin" / "harlux");

    const AppPaths bare = AppPaths::FromExecutable(dir / "bare" / "bin" / "vexlo", dir / "configured");
    EXPECT_EQ(bare.programFolder, dir / "configured");
    const std::vector<std::filesystem::path> searched { dir / "bare" / "bin",
        dir / "bare" / "share" / "vexlo", dir / "configured" };
    EXPECT_EQ(bare.searchedFolders, searched);

    // Nothing anywhere: the configured folder, so that what is missing is named there.
    const AppPaths none = AppPaths::FromExecutable(dir / "bare" / "bin" / "vexlo", dir / "nowhere/");
    // The trailing slash must be gone from the result; path comparison treats "nowhere/" and
    // "nowhere" as different.
    EXPECT_EQ(none.programFolder, dir / "nowhere");
    EXPECT_EQ(none.searchedFolders.back(), dir / "nowhere");
}

TEST(AppPaths, ConfiguredFolderBesideTheExecutableIsLookedAtOnce)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "usr" / "bin");
    // Here ../share/vexlo from the executable and the configured folder are the same place, so the
    // list has two entries instead of three.
    const AppPaths paths
        = AppPaths::FromExecutable(dir / "usr" / "bin" / "vexlo", dir / "usr" / "share" / "vexlo");
    const std::vector<std::filesystem::path> searched { dir / "usr" / "bin",
        dir / "usr" / "share" / "vexlo" };
    EXPECT_EQ(paths.searchedFolders, searched);
}

TEST(AppPaths, MissingFileMessageIsOneLineWithTheFileAndEveryFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "bin");
    // Neither folder near the executable holds Skins, so the configured one is chosen and the
    // message lists all three in the order searched.
    const AppPaths paths = AppPaths::FromExecutable(dir / "bin" / "vexlo", "/opt/data/vexlo");
    const std::string line = paths.MissingFileMessage(paths.skinFolder / "main_bg.png");
    EXPECT_EQ(line,
        "vexlo: cannot read /opt/data/vexlo/Skins/main_bg.png (program folder looked for in "
            + (dir / "bin").string() + ", " + (dir / "share" / "vexlo").string() + ", /opt/data/vexlo)");
    EXPECT_EQ(line.find('\n'), std::string::npos);
}

} // namespace
} // namespace vexlo::settings
