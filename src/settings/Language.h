#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace vexlo::settings {

class RegistryKey;

// Windows language ids the user interface has texts for; the language index of an id is
// its position here (0 when it is not listed).
inline constexpr uint16_t kSupportedLanguages[] = { 0x0409 };
inline constexpr uint16_t kFallbackLanguageId = 0x0409;

// Regional variants to their base language (0x0C09 -> 0x0409, 0x0C07 -> 0x0407, ...);
// other ids unchanged.
uint16_t MapSystemLanguage(uint16_t languageId);
// The Windows language id of a POSIX locale name ("de_AT.UTF-8@euro" -> 0x0C07, "fr" ->
// 0x040C). 0 when the language is not known; "C" and "POSIX" give 0x0409.
uint16_t LanguageIdForLocale(std::string_view locale);
// The system default language: the locale of LC_ALL, LC_MESSAGES or LANG (the first set),
// mapped by LanguageIdForLocale; 0x0409 when none is set or known.
uint16_t SystemDefaultLanguageId();
// Position of the id in kSupportedLanguages, 0 when absent.
int LanguageIndexOf(uint32_t languageId);
// "<program folder>/Lang%04X.ini" for the supported language at the index (an index outside
// the list counts as 0).
std::filesystem::path LanguageFilePath(const std::filesystem::path& programFolder, int index);

// The language choice kept as "dwLanguageId" (a DWORD) in the program's key.
class LanguageSettings {
public:
    // `key` may be closed: then nothing is stored and the defaults apply on every call.
    explicit LanguageSettings(
        const RegistryKey& key, std::function<uint16_t()> systemLanguage = SystemDefaultLanguageId);

    // "dwLanguageId", chosen and stored first when missing, not a DWORD, or 0: the system
    // language mapped to its base language, or 1033 when that is not supported. A stored
    // value that is not supported is returned unchanged. Reads the store on every call.
    uint32_t GetLanguageId() const;
    // LanguageIndexOf(GetLanguageId()).
    int GetLanguageIndex() const;

private:
    const RegistryKey& key_;
    std::function<uint16_t()> systemLanguage_;
};

} // namespace vexlo::settings
