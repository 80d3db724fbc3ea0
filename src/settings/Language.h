// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <span>
#include <string_view>
#include <system_error>

namespace vexlo::settings {

class RegistryKey;

// Windows language ids the user interface has texts for; the language index of an id is
// its position here (0 when it is not listed). English comes first: it is the fallback, and
// a text missing from another language's file is taken from it.
inline constexpr uint16_t kSupportedLanguages[] = {
    0x0409, // English
    0x0407, // German
    0x040C, // French
    0x0C0A, // Spanish
    0x0410, // Italian
    0x0416, // Portuguese (Brazil)
    0x0415, // Polish
    0x0419, // Russian
    0x0804, // Chinese (Simplified)
    0x0411, // Japanese
    0x0412, // Korean
};
inline constexpr int kSupportedLanguageCount = static_cast<int>(std::size(kSupportedLanguages));
inline constexpr uint16_t kFallbackLanguageId = 0x0409;
// The stored "dwLanguageId" of a user who chose no language: the desktop's locale decides.
inline constexpr uint32_t kFollowSystemLanguage = 0;

// Regional variants to the language whose texts they read (0x0C09 -> 0x0409, 0x0C07 ->
// 0x0407, 0x0816 -> 0x0416, 0x1004 -> 0x0804, 0x0C04 -> 0x0404, ...); other ids unchanged.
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

    // The user's choice when "dwLanguageId" holds one; else (missing, not a DWORD, or 0, which
    // is then stored) the desktop's language mapped to the language it reads, or 1033 when
    // that is not supported, asked anew on every call so the program follows the desktop. A
    // stored value that is not supported is returned unchanged.
    uint32_t GetLanguageId() const;
    // LanguageIndexOf(GetLanguageId()).
    int GetLanguageIndex() const;
    // The stored choice: a language id, or kFollowSystemLanguage.
    uint32_t ChosenLanguageId() const;
    // Stores the user's choice (kFollowSystemLanguage: follow the desktop). False when the
    // store could not be written.
    bool ChooseLanguage(uint32_t languageId) const;
    // The cause of the last ChooseLanguage that failed, and the file it could not write.
    const std::error_code& WriteError() const;
    const std::filesystem::path& StoreFile() const;

private:
    const RegistryKey& key_;
    std::function<uint16_t()> systemLanguage_;
};

} // namespace vexlo::settings
