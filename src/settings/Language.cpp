// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/Language.h"

#include "settings/IniFile.h"
#include "settings/SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vexlo::settings {

namespace {

struct IdMapping {
    uint16_t from;
    uint16_t to;
};

// clang-format off
constexpr IdMapping kRegionalToBase[] = {
    // Singapore reads simplified characters; Hong Kong and Macao read traditional ones.
    { 0x1004, 0x0804 }, { 0x0C04, 0x0404 }, { 0x1404, 0x0404 },
    { 0x0809, 0x0409 }, { 0x0C09, 0x0409 }, { 0x1009, 0x0409 }, { 0x1409, 0x0409 }, { 0x1809, 0x0409 },
    { 0x1C09, 0x0409 }, { 0x2009, 0x0409 }, { 0x2409, 0x0409 }, { 0x2809, 0x0409 }, { 0x2C09, 0x0409 },
    { 0x080C, 0x040C }, { 0x2C0C, 0x040C }, { 0x0C0C, 0x040C }, { 0x240C, 0x040C }, { 0x300C, 0x040C },
    { 0x3C0C, 0x040C }, { 0x140C, 0x040C }, { 0x340C, 0x040C }, { 0x180C, 0x040C }, { 0x380C, 0x040C },
    { 0xE40C, 0x040C }, { 0x200C, 0x040C }, { 0x280C, 0x040C }, { 0x100C, 0x040C }, { 0x1C0C, 0x040C },
    { 0x0C07, 0x0407 }, { 0x1407, 0x0407 }, { 0x1007, 0x0407 }, { 0x0807, 0x0407 },
    { 0x040A, 0x0C0A }, { 0x080A, 0x0C0A }, { 0x100A, 0x0C0A }, { 0x140A, 0x0C0A }, { 0x180A, 0x0C0A },
    { 0x1C0A, 0x0C0A }, { 0x200A, 0x0C0A }, { 0x240A, 0x0C0A }, { 0x280A, 0x0C0A }, { 0x2C0A, 0x0C0A },
    { 0x300A, 0x0C0A }, { 0x340A, 0x0C0A }, { 0x380A, 0x0C0A }, { 0x3C0A, 0x0C0A }, { 0x400A, 0x0C0A },
    { 0x440A, 0x0C0A }, { 0x480A, 0x0C0A }, { 0x4C0A, 0x0C0A }, { 0x500A, 0x0C0A }, { 0x540A, 0x0C0A },
    { 0x580A, 0x0C0A },
    { 0x0810, 0x0410 },
    // Portuguese of Portugal and of Africa read the one Portuguese file there is.
    { 0x0816, 0x0416 },
    { 0x0819, 0x0419 },
};
// clang-format on

struct LocaleId {
    const char* locale;
    uint16_t id;
};

// Language and region (as in locale names; region codes of UN M.49 where no country fits)
// to Windows language ids. Language-only entries give the base language.
// clang-format off
constexpr LocaleId kLocaleIds[] = {
    // Chinese
    { "zh", 0x0804 }, { "zh_CN", 0x0804 }, { "zh_TW", 0x0404 }, { "zh_HK", 0x0C04 }, { "zh_SG", 0x1004 },
    { "zh_MO", 0x1404 },
    // English
    { "en", 0x0409 }, { "en_US", 0x0409 }, { "en_GB", 0x0809 }, { "en_AU", 0x0C09 }, { "en_CA", 0x1009 },
    { "en_NZ", 0x1409 }, { "en_IE", 0x1809 }, { "en_ZA", 0x1C09 }, { "en_JM", 0x2009 }, { "en_029", 0x2409 },
    { "en_AG", 0x2409 }, { "en_BS", 0x2409 }, { "en_BB", 0x2409 }, { "en_BZ", 0x2809 }, { "en_TT", 0x2C09 },
    { "en_ZW", 0x3009 }, { "en_PH", 0x3409 }, { "en_IN", 0x4009 }, { "en_MY", 0x4409 }, { "en_SG", 0x4809 },
    // French
    { "fr", 0x040C }, { "fr_FR", 0x040C }, { "fr_BE", 0x080C }, { "fr_CA", 0x0C0C }, { "fr_CH", 0x100C },
    { "fr_LU", 0x140C }, { "fr_MC", 0x180C }, { "fr_029", 0x1C0C }, { "fr_RE", 0x200C }, { "fr_CD", 0x240C },
    { "fr_SN", 0x280C }, { "fr_CM", 0x2C0C }, { "fr_CI", 0x300C }, { "fr_ML", 0x340C }, { "fr_MA", 0x380C },
    { "fr_HT", 0x3C0C }, { "fr_015", 0xE40C }, { "fr_DZ", 0xE40C }, { "fr_TN", 0xE40C },
    // German
    { "de", 0x0407 }, { "de_DE", 0x0407 }, { "de_CH", 0x0807 }, { "de_AT", 0x0C07 }, { "de_LU", 0x1007 },
    { "de_LI", 0x1407 },
    // Other base languages
    { "ar", 0x0401 }, { "bg", 0x0402 }, { "ca", 0x0403 }, { "cs", 0x0405 }, { "da", 0x0406 }, { "el", 0x0408 },
    { "es", 0x0C0A }, { "es_ES", 0x0C0A }, { "es_MX", 0x080A }, { "es_AR", 0x2C0A }, { "es_US", 0x540A }, { "fi", 0x040B }, { "he", 0x040D },
    { "hu", 0x040E }, { "is", 0x040F }, { "it", 0x0410 }, { "it_IT", 0x0410 }, { "it_CH", 0x0810 }, { "ja", 0x0411 },
    { "ko", 0x0412 }, { "nl", 0x0413 }, { "nl_BE", 0x0813 }, { "nb", 0x0414 }, { "no", 0x0414 },
    { "nn", 0x0814 }, { "pl", 0x0415 }, { "pt", 0x0816 }, { "pt_BR", 0x0416 }, { "pt_PT", 0x0816 },
    { "ro", 0x0418 }, { "ru", 0x0419 }, { "ru_MD", 0x0819 }, { "hr", 0x041A }, { "sk", 0x041B }, { "sq", 0x041C }, { "sv", 0x041D },
    { "sv_FI", 0x081D }, { "th", 0x041E }, { "tr", 0x041F }, { "ur", 0x0420 }, { "id", 0x0421 },
    { "uk", 0x0422 }, { "be", 0x0423 }, { "sl", 0x0424 }, { "et", 0x0425 }, { "lv", 0x0426 }, { "lt", 0x0427 },
    { "fa", 0x0429 }, { "vi", 0x042A }, { "hy", 0x042B }, { "eu", 0x042D }, { "mk", 0x042F }, { "af", 0x0436 },
    { "ka", 0x0437 }, { "hi", 0x0439 }, { "ms", 0x043E }, { "kk", 0x043F }, { "sw", 0x0441 }, { "bn", 0x0445 },
    { "ta", 0x0449 }, { "te", 0x044A }, { "mr", 0x044E }, { "gl", 0x0456 }, { "sr", 0x241A }, { "fil", 0x0464 },
};
// clang-format on

uint16_t FindLocale(std::string_view name)
{
    for (const auto& entry : kLocaleIds)
        if (EqualNoCase(entry.locale, name))
            return entry.id;
    return 0;
}

} // namespace

uint16_t MapSystemLanguage(uint16_t languageId)
{
    for (const auto& m : kRegionalToBase)
        if (m.from == languageId)
            return m.to;
    return languageId;
}

uint16_t LanguageIdForLocale(std::string_view locale)
{
    const size_t cut = locale.find_first_of(".@");
    if (cut != std::string_view::npos)
        locale = locale.substr(0, cut);
    if (locale == "C" || locale == "POSIX")
        return 0x0409;
    std::string name(locale);
    for (char& c : name)
        if (c == '-')
            c = '_';
    if (const uint16_t id = FindLocale(name))
        return id;
    const size_t underscore = name.find('_');
    if (underscore != std::string::npos)
        return FindLocale(std::string_view(name).substr(0, underscore));
    return 0;
}

uint16_t SystemDefaultLanguageId()
{
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(variable);
        if (value && *value) {
            const uint16_t id = LanguageIdForLocale(value);
            return id ? id : kFallbackLanguageId;
        }
    }
    return kFallbackLanguageId;
}

namespace {

bool IsSupported(uint32_t languageId)
{
    for (const uint16_t id : kSupportedLanguages)
        if (id == languageId)
            return true;
    return false;
}

} // namespace

int LanguageIndexOf(uint32_t languageId)
{
    int index = 0;
    for (const uint16_t id : kSupportedLanguages) {
        if (id == languageId)
            return index;
        ++index;
    }
    return 0;
}

std::filesystem::path LanguageFilePath(const std::filesystem::path& programFolder, int index)
{
    if (index < 0 || index >= kSupportedLanguageCount)
        index = 0;
    char name[32];
    std::snprintf(name, sizeof name, "Lang%04X.ini", static_cast<unsigned>(kSupportedLanguages[index]));
    return programFolder / name;
}

LanguageSettings::LanguageSettings(const RegistryKey& key, std::function<uint16_t()> systemLanguage)
    : key_(key)
    , systemLanguage_(std::move(systemLanguage))
{
}

uint32_t LanguageSettings::GetLanguageId() const
{
    const uint32_t chosen = ChosenLanguageId();
    if (chosen != kFollowSystemLanguage)
        return chosen;
    const uint32_t id = MapSystemLanguage(systemLanguage_ ? systemLanguage_() : kFallbackLanguageId);
    return IsSupported(id) ? id : kFallbackLanguageId;
}

uint32_t LanguageSettings::ChosenLanguageId() const
{
    const std::optional<uint32_t> stored = key_.QueryDword(kLanguageIdValue);
    if (stored)
        return *stored;
    key_.SetDword(kLanguageIdValue, kFollowSystemLanguage);
    return kFollowSystemLanguage;
}

bool LanguageSettings::ChooseLanguage(uint32_t languageId) const
{
    return key_.SetDword(kLanguageIdValue, languageId);
}

const std::error_code& LanguageSettings::WriteError() const
{
    return key_.error();
}

const std::filesystem::path& LanguageSettings::StoreFile() const
{
    return key_.storeFile();
}

int LanguageSettings::GetLanguageIndex() const
{
    return LanguageIndexOf(GetLanguageId());
}

} // namespace vexlo::settings
